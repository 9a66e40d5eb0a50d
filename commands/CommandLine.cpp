/*
 * Parses the program's arguments into an action, the paths and the build's export settings, and
 * holds the help, version and usage texts. The constructor reads options left to right until "--"
 * or the first word that is not an option. It raises CUsageError for an unknown long option, a
 * repeat, a missing or unwanted value, and options that conflict. The rest of the arguments are
 * paths. A command option fixes the action and checks its path count; otherwise the count picks
 * the wizard, opening a package or a build, and the option values are parsed into settings_ only
 * for a build.
 */
#include "commands/CommandLine.h"

#include "characters/export/QualitySearch.h"
#include "characters/files/ShownName.h"
#include "characters/files/Utf8.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION must name the project version"
#endif

namespace {

// The name shown in the usage lines, the version text and the hint after a usage error.
constexpr char programName[] = "velmora-character-wizard";
// The largest side --fit accepts.
constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();

// A word of the command line inside a message, shown as names are.
std::string Quote(const std::wstring& text) {
    return "'" + characters::ToUtf8(characters::ShownName(text)) + "'";
}

// Plain decimal digits up to `maximum`: no sign, no blanks, nothing that only looks like a number.
std::optional<std::int64_t> ReadDigits(std::wstring_view text, std::int64_t maximum) {
    // Empty text is no number, so "--quality=" and a bare "K" for --max-size are both refused.
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9')
            return std::nullopt;
        const int digit = c - L'0';
        // Also keeps a long run of digits from overflowing.
        if (digit > maximum || value > (maximum - digit) / 10)
            return std::nullopt;
        // For a maximum of 100, "101" is refused at its last digit because 10 > (100 - 1) / 10 =
        // 9, while "100" passes because 10 > (100 - 0) / 10 = 10 is false.
        value = value * 10 + digit;
    }
    return value;
}

// A number in the range, as the quality page's fields accept them.
std::optional<std::int32_t> ReadNumber(std::wstring_view text, std::int32_t minimum,
                                       std::int32_t maximum) {
    // The upper bound is enforced digit by digit in ReadDigits and the lower bound afterwards, so
    // "0" with a minimum of 1 is refused.
    const std::optional<std::int64_t> value = ReadDigits(text, maximum);
    if (!value || *value < minimum)
        return std::nullopt;
    return static_cast<std::int32_t>(*value);
}

// A package size: a whole number of bytes from 1, or of KiB or MiB with the suffix K or M.
std::optional<std::pair<std::int64_t, characters::SizeUnit>> ReadSize(std::wstring_view text) {
    characters::SizeUnit unit = characters::SizeUnit::bytes;
    // Only a final K or M, in either case, picks the unit, and it is cut off before the digits are
    // read: "8M" is 8 mebibytes, "500" is 500 bytes and "500KB" is refused.
    if (!text.empty() && (text.back() == L'K' || text.back() == L'k'))
        unit = characters::SizeUnit::kibibytes;
    else if (!text.empty() && (text.back() == L'M' || text.back() == L'm'))
        unit = characters::SizeUnit::mebibytes;
    if (unit != characters::SizeUnit::bytes)
        text.remove_suffix(1);
    // As many bytes as a 64-bit count holds, whatever the unit.
    const std::optional<std::int64_t> value = ReadDigits(
        text, std::numeric_limits<std::int64_t>::max() / static_cast<std::int64_t>(unit));
    // Zero is refused, so a limit is at least one unit.
    if (!value || *value < 1)
        return std::nullopt;
    return std::pair{*value, unit};
}

// None stands for a word that is no known option; in the switch below it is never reached, because
// such a word ends the loop first.
enum class Option {
    None,
    Help,
    Version,
    Optimize,
    Fit,
    NoFit,
    Quality,
    MaxSize,
    Strict,
    Json,
    Check,
    Unpack,
    Init,
};

// An exact match on the text before any "=", so "--quality=5" looks up "--quality". No
// abbreviation or other spelling is accepted.
Option OptionNamed(const std::wstring& name) {
    static const std::pair<const wchar_t*, Option> named[] = {
        {L"--help", Option::Help},        {L"-h", Option::Help},
        {L"--version", Option::Version},  {L"--optimize", Option::Optimize},
        {L"--fit", Option::Fit},          {L"--no-fit", Option::NoFit},
        {L"--quality", Option::Quality},  {L"--strict", Option::Strict},
        {L"--json", Option::Json},        {L"--check", Option::Check},
        {L"--unpack", Option::Unpack},    {L"--init", Option::Init},
        {L"--max-size", Option::MaxSize},
    };
    for (const auto& [text, option] : named) {
        if (name == text)
            return option;
    }
    return Option::None;
}

// These three options take a value, either after "=" or as the next argument.
bool TakesValue(Option option) {
    return option == Option::Fit || option == Option::Quality || option == Option::MaxSize;
}

// These options choose a command in place of the wizard, opening a package or building.
bool IsCommand(Option option) {
    return option == Option::Check || option == Option::Unpack || option == Option::Init;
}

// The options of the quality page, which only building a package has.
bool IsPictureOption(Option option) {
    return option == Option::Optimize || option == Option::Fit || option == Option::NoFit ||
           option == Option::Quality || option == Option::MaxSize;
}

// Called only with a command option, so anything other than Check or Unpack is Init.
CCommandLine::Action CommandAction(Option command) {
    switch (command) {
    case Option::Check:
        return CCommandLine::Action::Check;
    case Option::Unpack:
        return CCommandLine::Action::Unpack;
    default:
        return CCommandLine::Action::Init;
    }
}

// The paths each command takes, as its usage error says them.
void CheckCommandPaths(CCommandLine::Action action, std::size_t paths) {
    // --check takes one or more packages, --unpack exactly two paths, and --init one or two.
    switch (action) {
    case CCommandLine::Action::Check:
        if (paths == 0)
            throw CUsageError("--check needs at least one PACKAGE");
        break;
    case CCommandLine::Action::Unpack:
        if (paths != 2)
            throw CUsageError("--unpack needs two paths: PACKAGE FOLDER");
        break;
    case CCommandLine::Action::Init:
        if (paths == 0 || paths > 2)
            throw CUsageError("--init needs FOLDER, and at most a DESCRIPTION after it");
        break;
    default:
        break;
    }
}

} // namespace

CCommandLine::CCommandLine(const std::vector<std::wstring>& arguments) {
    // Option values are kept as text and parsed only after the loop, so mistakes in how the
    // options are combined are reported before mistakes in their values.
    std::optional<std::wstring> fit;
    std::optional<std::wstring> quality;
    std::optional<std::wstring> maxSize;
    bool optimize = false;
    bool noFit = false;
    // The one command option given; its name as typed is kept for the message when a second
    // command follows.
    Option command = Option::None;
    std::string commandName;
    std::wstring firstBuildOption;   // for the message when there is nothing to build
    std::wstring firstPictureOption; // for the message when a command has no pictures to encode

    std::size_t next = 0;
    while (next < arguments.size()) {
        const std::wstring& argument = arguments[next];
        if (argument == L"--") {
            // Skips the "--" itself, so it is not taken for a path.
            ++next;
            break;
        }
        // Only long options take "=VALUE"; "-h=x" is a path like any other unknown word.
        const std::size_t equals =
            argument.starts_with(L"--") ? argument.find(L'=') : std::wstring::npos;
        // The whole argument when it has no "=".
        const std::wstring name = argument.substr(0, equals);
        const Option option = OptionNamed(name);
        const std::string shownName = characters::ToUtf8(name);
        // Anything that is not an option starts the paths, and so do words that start with a
        // single dash, as they always did. A misspelt long option would otherwise be taken for a
        // file; "--" before such a file still says it is one.
        if (option == Option::None) {
            if (argument.starts_with(L"--"))
                throw CUsageError("unknown option " + Quote(name));
            // The loop stops with next still on this word, so it becomes the first path.
            break;
        }
        ++next;

        std::optional<std::wstring> value;
        if (equals != std::wstring::npos)
            value = argument.substr(equals + 1);
        // A value option without "=" takes the next argument whatever it looks like. "--quality
        // --json" gives quality the text "--json", which later fails as a number.
        if (TakesValue(option) && !value) {
            if (next == arguments.size())
                throw CUsageError(shownName + " needs a value");
            value = arguments[next++];
        } else if (!TakesValue(option) && value) {
            throw CUsageError(shownName + " takes no value");
        }

        // Marks a flag option as given and raises if it was already set.
        const auto once = [&](bool& given) {
            if (given)
                throw CUsageError(shownName + " is given twice");
            given = true;
        };
        switch (option) {
        case Option::Help:
        case Option::Version:
            // Help and version must be the only argument; returning here leaves the paths empty
            // and the settings at their defaults.
            if (arguments.size() != 1)
                throw CUsageError(shownName + " stands alone, with no other argument");
            action_ = option == Option::Help ? Action::Help : Action::Version;
            return;
        case Option::Optimize:
            once(optimize);
            break;
        case Option::NoFit:
            once(noFit);
            break;
        case Option::Fit:
            // For options with values, presence is the optional itself. "--fit=" with an empty
            // value still counts as given and fails later as a size.
            if (fit)
                throw CUsageError("--fit is given twice");
            fit = value;
            break;
        case Option::Quality:
            if (quality)
                throw CUsageError("--quality is given twice");
            quality = value;
            break;
        case Option::MaxSize:
            if (maxSize)
                throw CUsageError("--max-size is given twice");
            maxSize = value;
            break;
        case Option::Strict:
            once(strict_);
            break;
        case Option::Json:
            once(json_);
            break;
        case Option::Check:
        case Option::Unpack:
        case Option::Init:
            // The same command given twice and two different commands get different messages.
            if (command == option)
                throw CUsageError(shownName + " is given twice");
            if (command != Option::None)
                throw CUsageError(commandName + " and " + shownName + " cannot be given together");
            command = option;
            commandName = shownName;
            break;
        case Option::None:
            break;
        }
        // --strict and --json count here too, so without a build "--json" alone is refused below;
        // commands are exempt because they take their own options.
        if (firstBuildOption.empty() && !IsCommand(option))
            firstBuildOption = name;
        if (firstPictureOption.empty() && IsPictureOption(option))
            firstPictureOption = name;
        // Checked on every pass, so the contradiction is reported as soon as both options have
        // been read.
        if (fit && noFit)
            throw CUsageError("--fit and --no-fit contradict each other");
    }

    // Everything after the options, or after "--", is taken as a path exactly as given.
    paths_.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    if (command != Option::None) {
        action_ = CommandAction(command);
        // A command refuses any picture option; only --strict and --json go with it.
        if (!firstPictureOption.empty())
            throw CUsageError(characters::ToUtf8(firstPictureOption) +
                              " applies only to building a package: DESCRIPTION PACKAGE");
        CheckCommandPaths(action_, paths_.size());
        return;
    }
    // More than two paths without a command raise CArgumentCountError rather than CUsageError.
    if (paths_.size() > 2)
        throw CArgumentCountError();
    // No path opens the wizard, one opens that package, and two build the second from the first.
    action_ = paths_.empty()       ? Action::Wizard
              : paths_.size() == 1 ? Action::OpenPackage
                                   : Action::Build;

    // Without options there is nothing more to check, and settings_ keeps its defaults.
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
        // --max-size is not in this list, so a size limit is accepted without --optimize.
        if (given && !optimize)
            throw CUsageError(std::string(label) + " has no effect without --optimize");
    }

    // Without --optimize the original pictures are kept.
    settings_.keepOriginal = !optimize;
    if (noFit)
        settings_.fitIntoDimensions = false;
    if (fit) {
        // "800x600" splits at the first lowercase 'x' into "800" and "600". A missing 'x', an
        // empty side or "800x600x2" fails, since "600x2" is not all digits.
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
        // A given --fit turns fitting on whatever the default was, and sets the box.
        settings_.fitIntoDimensions = true;
        settings_.maxWidth = *width;
        settings_.maxHeight = *height;
    }
    if (quality) {
        // The same 1 to 100 range the usage error states.
        const std::optional<std::int32_t> percent = ReadNumber(*quality, 1, 100);
        if (!percent)
            throw CUsageError("--quality needs a whole number from 1 to 100, not " +
                              Quote(*quality));
        settings_.jpegQuality = *percent;
    }
    if (maxSize) {
        const auto size = ReadSize(*maxSize);
        if (!size)
            throw CUsageError("--max-size needs SIZE, a whole number of bytes from 1, or with K "
                              "(KiB) or M (MiB) after it, not " +
                              Quote(*maxSize));
        // sizeLimit holds the count in the given unit, not in bytes: "500K" stores 500 with
        // kibibytes.
        settings_.limitSize = true;
        settings_.sizeLimit = size->first;
        settings_.sizeLimitUnit = size->second;
    }
}

std::string HelpText() {
    // The defaults printed for --fit and --quality come from a default-constructed ExportSettings,
    // so the help follows the settings' own defaults.
    const characters::ExportSettings defaults;
    const std::string name = programName;
    return "Usage: " + name + " [PACKAGE]\n" + "  or:  " + name +
           " [OPTION]... DESCRIPTION PACKAGE\n" + "  or:  " + name +
           " --check [--strict] [--json] PACKAGE...\n" + "  or:  " + name +
           " --unpack [--strict] [--json] PACKAGE FOLDER\n" + "  or:  " + name +
           " --init [--strict] [--json] FOLDER [DESCRIPTION]\n" + "  or:  " + name +
           " --help | --version\n"
           "Create and edit Velmora character packages (.vmcharacter).\n"
           "\n"
           "With no argument the wizard opens at its first page. With PACKAGE it opens that\n"
           "package for editing. With DESCRIPTION and PACKAGE it builds the package from the\n"
           "description file without showing a window, and checks it before it takes its\n"
           "place.\n"
           "\n"
           "Commands, which show no window either; each goes before the paths, with the\n"
           "options for every command below:\n"
           "      --check             check each PACKAGE without changing it: one line a\n"
           "                          finding on standard output,\n"
           "                          'FILE: RULE: WHERE: SEVERITY: MESSAGE'\n"
           "      --unpack            write the pictures and the description of PACKAGE\n"
           "                          into FOLDER, which must not exist or be empty\n"
           "      --init              write a description of the pictures in FOLDER, in\n"
           "                          natural order, to DESCRIPTION (default\n"
           "                          FOLDER/description.txt), which must not exist\n"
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
           "      --max-size SIZE     keep the package within SIZE: SIZE in bytes, or with K\n"
           "                          (KiB, 1024 bytes) or M (MiB, 1,048,576 bytes), as in\n"
           "                          500K or 8M. The pictures that are re-encoded get the\n"
           "                          highest quality that keeps the package within it, at\n"
           "                          most N and at least " +
           std::to_string(characters::lowestBudgetQuality) +
           "; a package larger even then is\n"
           "                          not built\n"
           "\n"
           "Options for building a package and for every command (--strict and --json\n"
           "also go with --check, --unpack and --init):\n"
           "      --strict            fail, writing nothing, where a warning would be given:\n"
           "                          a picture left out, a description not in UTF-8, a\n"
           "                          finding that is a warning\n"
           "      --json              write what was done or found as JSON on standard\n"
           "                          output\n"
           "  -h, --help              show this help and exit\n"
           "      --version           show the version and exit\n"
           "      --                  end of options: what follows is a path even when it\n"
           "                          starts with '-'\n"
           "\n"
           "Options come before the paths; an unknown option is a usage error.\n"
           "Messages go to standard error. A picture the description names that cannot be\n"
           "taken (missing, not a picture, a format the program does not read, too large)\n"
           "is left out with the line 'warning: \"NAME\": REASON; left out'; a description\n"
           "that is not UTF-8 is read as Windows-1252, with a warning saying so.\n"
           "Before replacing an existing package the program asks on the terminal; without\n"
           "a terminal the answer is No.\n"
           "\n"
           "Exit status:\n"
           "  0  the package was built, the command was done (--check: no package has an\n"
           "     error), or the wizard was shown and has closed\n"
           "  1  the package was not built or did not open, the command failed or found an\n"
           "     error (with --strict: a warning was given), a wrong number of paths was\n"
           "     given, or another error occurred\n"
           "  2  the command line was wrong; nothing was done\n";
}

std::string VersionText() {
    // VELMORA_VERSION is joined to the text as an adjacent string literal, so it must be defined
    // as one, as the #error above requires.
    return std::string(programName) + " " VELMORA_VERSION "\n";
}

std::string UsageHint() {
    // The line to show after a usage error.
    return "Try '" + std::string(programName) + " --help' for more information.";
}

const char* ProgramName() {
    // The program's name for callers outside this file.
    return programName;
}
