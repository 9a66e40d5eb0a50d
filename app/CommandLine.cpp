/*
 * Reads the program's arguments into an action, up to two paths, export settings and a strict
 * flag, and supplies the texts of help, version and the usage hint. Options are taken from the
 * front until "--" or the first word that names no option; everything after that is a path, and
 * the number of paths picks wizard, open or build. Option values are only gathered during the
 * scan. They are checked against the action and parsed into the settings once the action is known.
 * HelpText prints the defaults of a default-constructed ExportSettings, so the numbers it shows
 * follow that type.
 */
#include "app/CommandLine.h"

#include "characters/Utf8.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION must name the project version"
#endif

namespace {

constexpr char programName[] = "velmora-character-wizard";
// The largest side --fit accepts, also printed in the help and in the error for a bad --fit.
constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();

// Wraps user text in single quotes for the usage errors that repeat a rejected value.
std::string Quote(const std::wstring& text) {
    return "'" + characters::ToUtf8(text) + "'";
}

// Plain decimal digits in the range, as the quality page's fields accept them: no sign, no
// blanks, nothing that only looks like a number.
std::optional<std::int32_t> ReadNumber(std::wstring_view text, std::int32_t minimum,
                                       std::int32_t maximum) {
    if (text.empty())
        return std::nullopt;
    // The value is held in 64 bits, so one more digit on a value no larger than the maximum cannot
    // overflow. For example, 2147483647 * 10 + 9 still fits and is then rejected.
    std::int64_t value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        value = value * 10 + (c - L'0');
        if (value > maximum) // also keeps a long run of digits from overflowing
            return std::nullopt;
    }
    // Leading zeros pass: "007" reads as 7. "0" gets through the loop but fails a minimum of 1.
    if (value < minimum)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// None marks a word that is no option, which ends the option part of the command line.
enum class Option { None, Help, Version, Optimize, Fit, NoFit, Quality, Strict };

Option OptionNamed(const std::wstring& name) {
    if (name == L"--help" || name == L"-h")
        return Option::Help;
    if (name == L"--version")
        return Option::Version;
    if (name == L"--optimize")
        return Option::Optimize;
    if (name == L"--fit")
        return Option::Fit;
    if (name == L"--no-fit")
        return Option::NoFit;
    if (name == L"--quality")
        return Option::Quality;
    if (name == L"--strict")
        return Option::Strict;
    return Option::None;
}

// Only these two take a value, given either after '=' or as the next argument.
bool TakesValue(Option option) {
    return option == Option::Fit || option == Option::Quality;
}

} // namespace

CCommandLine::CCommandLine(const std::vector<std::wstring>& arguments) {
    std::optional<std::wstring> fit;
    std::optional<std::wstring> quality;
    bool optimize = false;
    bool noFit = false;
    std::wstring firstBuildOption; // for the message when there is nothing to build

    // Counts the arguments consumed as options; after the loop it is where the paths begin.
    std::size_t next = 0;
    while (next < arguments.size()) {
        const std::wstring& argument = arguments[next];
        // "--" is consumed and is not itself a path.
        if (argument == L"--") {
            ++next;
            break;
        }
        // Only long options take "=VALUE"; "-h=x" is a path like any other unknown word.
        const std::size_t equals =
            argument.starts_with(L"--") ? argument.find(L'=') : std::wstring::npos;
        // Without '=' `equals` is npos, and the name is the whole word.
        const std::wstring name = argument.substr(0, equals);
        const Option option = OptionNamed(name);
        // Anything that is not an option starts the paths. Unknown words that begin with a dash
        // stay paths, as they always were.
        if (option == Option::None)
            break;
        ++next;
        const std::string shownName = characters::ToUtf8(name);

        std::optional<std::wstring> value;
        // "--quality=" gives an empty value, which counts as given and is refused later by
        // ReadNumber.
        if (equals != std::wstring::npos)
            value = argument.substr(equals + 1);
        if (TakesValue(option) && !value) {
            if (next == arguments.size())
                throw CUsageError(shownName + " needs a value");
            // The next argument is taken as the value whatever it looks like: "--quality --strict"
            // takes "--strict" as the quality, which then fails as no number.
            value = arguments[next++];
        } else if (!TakesValue(option) && value) {
            throw CUsageError(shownName + " takes no value");
        }

        switch (option) {
        case Option::Help:
        case Option::Version:
            // Help and version must be the only argument at all. They return at once, leaving no
            // paths and the default settings.
            if (arguments.size() != 1)
                throw CUsageError(shownName + " stands alone, with no other argument");
            action_ = option == Option::Help ? Action::Help : Action::Version;
            return;
        case Option::Optimize:
            if (optimize)
                throw CUsageError("--optimize is given twice");
            optimize = true;
            break;
        case Option::NoFit:
            if (noFit)
                throw CUsageError("--no-fit is given twice");
            noFit = true;
            break;
        case Option::Fit:
            if (fit)
                throw CUsageError("--fit is given twice");
            // Kept as raw text; it is parsed only once the action is known to be a build.
            fit = value;
            break;
        case Option::Quality:
            if (quality)
                throw CUsageError("--quality is given twice");
            quality = value;
            break;
        case Option::Strict:
            // `strict_` also serves as the flag that it was already seen.
            if (strict_)
                throw CUsageError("--strict is given twice");
            strict_ = true;
            break;
        case Option::None:
            break;
        }
        // Help and version have returned and None has broken out, so every option that reaches
        // here counts as a build option, --strict included.
        if (firstBuildOption.empty())
            firstBuildOption = name;
        // Checked after each option, so the pair is refused whichever comes second.
        if (fit && noFit)
            throw CUsageError("--fit and --no-fit contradict each other");
    }

    // Every argument from `next` on is a path, even one that begins with a dash.
    paths_.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    if (paths_.size() > 2)
        throw std::runtime_error("invalid argument count");
    // Zero paths open the wizard, one opens a package, two build.
    action_ = paths_.empty()       ? Action::Wizard
              : paths_.size() == 1 ? Action::OpenPackage
                                   : Action::Build;

    // A command line with no option keeps the default settings for any action.
    if (firstBuildOption.empty())
        return;
    // The wizard has its own quality page and tells what it could not take in a message; an
    // option it would silently ignore is a mistake.
    if (action_ != Action::Build)
        throw CUsageError(characters::ToUtf8(firstBuildOption) +
                          " applies only to building a package: DESCRIPTION PACKAGE");
    // The quality page disables these unless "Optimize images" is chosen.
    for (const auto& [given, label] :
         {std::pair{fit.has_value(), "--fit"}, std::pair{noFit, "--no-fit"},
          std::pair{quality.has_value(), "--quality"}}) {
        // The pairs are checked in this order, so "--quality 80 --fit 10x10" without --optimize
        // names --fit.
        if (given && !optimize)
            throw CUsageError(std::string(label) + " has no effect without --optimize");
    }

    // Without --optimize the pictures are kept as they are, and the other settings keep their
    // defaults.
    settings_.keepOriginal = !optimize;
    if (noFit)
        settings_.fitIntoDimensions = false;
    if (fit) {
        // The text is split at the first lowercase 'x'. "800x600" gives 800 and 600. "800X600" has
        // no 'x' and fails. "800x600x2" leaves "600x2" as the height, which fails ReadNumber.
        const std::size_t times = fit->find(L'x');
        const std::optional<std::int32_t> width =
            times == std::wstring::npos ? std::nullopt
                                        : ReadNumber(fit->substr(0, times), 1, largest);
        const std::optional<std::int32_t> height =
            times == std::wstring::npos ? std::nullopt
                                        : ReadNumber(fit->substr(times + 1), 1, largest);
        if (!width || !height)
            throw CUsageError("--fit needs WIDTHxHEIGHT, each a whole number from 1 to " +
                              std::to_string(largest) + ", not " + Quote(*fit));
        settings_.fitIntoDimensions = true;
        settings_.maxWidth = *width;
        settings_.maxHeight = *height;
    }
    if (quality) {
        const std::optional<std::int32_t> percent = ReadNumber(*quality, 1, 100);
        if (!percent)
            throw CUsageError("--quality needs a whole number from 1 to 100, not " +
                              Quote(*quality));
        settings_.jpegQuality = *percent;
    }
}

// A default-constructed ExportSettings supplies the default box and quality printed below.
std::string HelpText() {
    const characters::ExportSettings defaults;
    const std::string name = programName;
    return "Usage: " + name + " [PACKAGE]\n" + "  or:  " + name +
           " [OPTION]... DESCRIPTION PACKAGE\n" + "  or:  " + name +
           " --help | --version\n"
           "Create and edit Velmora character packages (.vmcharacter).\n"
           "\n"
           "With no argument the wizard opens at its first page. With PACKAGE it opens that\n"
           "package for editing. With DESCRIPTION and PACKAGE it builds the package from the\n"
           "description file without showing a window.\n"
           "\n"
           "Options for building a package, the choices of the wizard's Image Quality page\n"
           "(without them the pose pictures are stored unchanged):\n"
           "      --optimize          re-encode the pose pictures as JPEG\n"
           "      --fit WIDTHxHEIGHT  with --optimize: shrink pictures larger than this box,\n"
           "                          each side 1 to " +
           std::to_string(largest) + " pixels (default " + std::to_string(defaults.maxWidth) + "x" +
           std::to_string(defaults.maxHeight) +
           ")\n"
           "      --no-fit            with --optimize: keep every picture's own size\n"
           "      --quality N         with --optimize: JPEG quality, 1 to 100 (default " +
           std::to_string(defaults.jpegQuality) +
           ")\n"
           "      --strict            fail, writing nothing, where a warning would be given:\n"
           "                          a picture left out, a description not in UTF-8\n"
           "  -h, --help              show this help and exit\n"
           "      --version           show the version and exit\n"
           "      --                  end of options: what follows is a path even when it\n"
           "                          starts with '-'\n"
           "\n"
           "Messages go to standard error. A picture the description names that cannot be\n"
           "taken (missing, not a picture, a format the program does not read, too large)\n"
           "is left out with the line 'warning: \"NAME\": REASON; left out'; a description\n"
           "that is not UTF-8 is read as Windows-1252, with a warning saying so.\n"
           "Before replacing an existing package the program asks on the terminal; without\n"
           "a terminal the answer is No.\n"
           "\n"
           "Exit status:\n"
           "  0  the package was built, or the wizard was shown and has closed\n"
           "  1  the package was not built or did not open (with --strict: a warning was\n"
           "     given), or another error occurred\n"
           "  2  the command line was wrong; nothing was done\n";
}

std::string VersionText() {
    // VELMORA_VERSION must expand to a string literal, which joins " " at compile time; the #error
    // above stops the build when it is undefined.
    return std::string(programName) + " " VELMORA_VERSION "\n";
}

// Refers the user to --help by the program's name.
std::string UsageHint() {
    return "Try '" + std::string(programName) + " --help' for more information.";
}
