/*
 * Runs CCommandLine against tables of argument lists. ArgumentsAccepted checks the action, paths,
 * export settings and the strict and json flags parsed from each list. ArgumentsRefused checks the
 * exact text of the CUsageError thrown for each bad list. Together the tables pin down the
 * grammar: options come before the paths, and "--" ends them. A value follows its option as the
 * next word or after "=", and each option may be given once. Picture, size, strict and json
 * options need a build or a command. Separate tests check that too many paths raise
 * CArgumentCountError rather than a usage error, and that the help text quotes the ExportSettings
 * defaults.
 */
#include "commands/CommandLine.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using Action = CCommandLine::Action;
using characters::ExportSettings;

namespace {

// Gives the settings that --optimize should yield: keepOriginal off, with a 1000x1600 fit and
// quality 75 unless a row overrides them. For example, Optimised(true, 640, 480, 40) is what
// "--fit 640x480 --quality 40" must produce. Fields not named here keep the values ExportSettings
// gives them, so no size limit is set.
ExportSettings Optimised(bool fit = true, std::int32_t width = 1000, std::int32_t height = 1600,
                         std::int32_t quality = 75) {
    return ExportSettings{.keepOriginal = false,
                          .fitIntoDimensions = fit,
                          .maxWidth = width,
                          .maxHeight = height,
                          .jpegQuality = quality};
}

// Holds one command line the parser must accept, together with everything it should report. strict
// and json default to false so that most rows need not mention them, and settings {} stands for
// the defaults of a build without --optimize.
struct Accepted {
    // Becomes the test name through Label, so each label must be unique within its table and made
    // only of letters, digits and underscores, as GoogleTest requires of parameter names.
    const char* label;
    std::vector<std::wstring> arguments;
    Action action;
    // Holds the paths left after the options, in their given order; "--" itself is never among
    // them.
    std::vector<std::wstring> paths;
    // Compared whole with ==, so every field must match, including those a row does not set.
    ExportSettings settings;
    bool strict = false;
    bool json = false;
};

// Has no setup of its own; it only binds the Accepted rows to TEST_P and INSTANTIATE_TEST_SUITE_P.
class ArgumentsAccepted : public ::testing::TestWithParam<Accepted> {};

// Holds one command line that must be refused, with the exact message of the CUsageError it must
// raise.
struct Refused {
    const char* label;
    std::vector<std::wstring> arguments;
    std::string message; // the whole text of the usage error
};

// Binds the Refused rows to their parameterised test, like ArgumentsAccepted does for the accepted
// ones.
class ArgumentsRefused : public ::testing::TestWithParam<Refused> {};

// The settings with a package size limit of `amount` units.
ExportSettings Limited(ExportSettings settings, std::int64_t amount, characters::SizeUnit unit) {
    // Works on a copy taken by value, so a row can start from {} or from Optimised(). The amount
    // stays in the unit given rather than being converted: "--max-size=500K" is expected as 500
    // with SizeUnit::kibibytes.
    settings.limitSize = true;
    settings.sizeLimit = amount;
    settings.sizeLimitUnit = unit;
    return settings;
}

// Is generic over the TestParamInfo type, so one name generator serves both tables; it returns the
// row's label as the test's name suffix.
std::string Label(const auto& info) {
    return info.param.label;
}

} // namespace

// Parses each row and compares all five accessors. A row therefore also asserts that the options
// it leaves out keep strict, json and the settings at their defaults.
TEST_P(ArgumentsAccepted, WithItsActionPathsAndSettings) {
    const CCommandLine commandLine(GetParam().arguments);
    EXPECT_EQ(commandLine.GetAction(), GetParam().action);
    // The comparison is element by element and in order, so an empty path such as L"" must come
    // back as an empty string in its own place.
    EXPECT_EQ(commandLine.GetPaths(), GetParam().paths);
    EXPECT_EQ(commandLine.GetExportSettings(), GetParam().settings);
    EXPECT_EQ(commandLine.IsStrict(), GetParam().strict);
    EXPECT_EQ(commandLine.IsJson(), GetParam().json);
}

// Without a command word, the number of paths picks the action: none gives Wizard, one gives
// OpenPackage and two give Build. "-x" and "-" are taken as paths, and every word after the first
// path is a path, even "--optimize". Values may be attached or separate, and leading zeros are
// allowed, so "007x08" gives 7x8 and "001" gives quality 1. 8796093022207M is the largest count of
// MiB whose byte size, times 1048576, still fits a signed 64-bit integer; one more overflows and
// is refused below.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentsAccepted,
    ::testing::Values(
        // Without options, every command line means what it always did.
        Accepted{.label = "Nothing",
                 .arguments = {},
                 .action = Action::Wizard,
                 .paths = {},
                 .settings = {}},
        Accepted{.label = "Package",
                 .arguments = {L"a.vmcharacter"},
                 .action = Action::OpenPackage,
                 .paths = {L"a.vmcharacter"},
                 .settings = {}},
        Accepted{.label = "Build",
                 .arguments = {L"a.txt", L"a.vmcharacter"},
                 .action = Action::Build,
                 .paths = {L"a.txt", L"a.vmcharacter"},
                 .settings = {}},
        Accepted{.label = "EmptyPathsAreLeftToTheCaller",
                 .arguments = {L"", L""},
                 .action = Action::Build,
                 .paths = {L"", L""},
                 .settings = {}},
        Accepted{.label = "UnknownDashWordsArePaths",
                 .arguments = {L"-x", L"--bogus=1"},
                 .action = Action::Build,
                 .paths = {L"-x", L"--bogus=1"},
                 .settings = {}},
        Accepted{.label = "OptionsStopAtTheFirstPath",
                 .arguments = {L"-", L"--optimize"},
                 .action = Action::Build,
                 .paths = {L"-", L"--optimize"},
                 .settings = {}},
        Accepted{.label = "Help",
                 .arguments = {L"--help"},
                 .action = Action::Help,
                 .paths = {},
                 .settings = {}},
        Accepted{.label = "ShortHelp",
                 .arguments = {L"-h"},
                 .action = Action::Help,
                 .paths = {},
                 .settings = {}},
        Accepted{.label = "Version",
                 .arguments = {L"--version"},
                 .action = Action::Version,
                 .paths = {},
                 .settings = {}},
        // "--" lets a file be named like an option.
        Accepted{.label = "PackageNamedHelp",
                 .arguments = {L"--", L"--help"},
                 .action = Action::OpenPackage,
                 .paths = {L"--help"},
                 .settings = {}},
        Accepted{.label = "BuildAfterOptionsEnd",
                 .arguments = {L"--optimize", L"--", L"--fit", L"-h"},
                 .action = Action::Build,
                 .paths = {L"--fit", L"-h"},
                 .settings = Optimised()},
        Accepted{.label = "DoubleDashAlone",
                 .arguments = {L"--"},
                 .action = Action::Wizard,
                 .paths = {},
                 .settings = {}},
        // The quality page's choices, with its defaults where an option is left out.
        Accepted{.label = "Optimize",
                 .arguments = {L"--optimize", L"d", L"p"},
                 .action = Action::Build,
                 .paths = {L"d", L"p"},
                 .settings = Optimised()},
        Accepted{.label = "NoFit",
                 .arguments = {L"--optimize", L"--no-fit", L"d", L"p"},
                 .action = Action::Build,
                 .paths = {L"d", L"p"},
                 .settings = Optimised(false)},
        Accepted{
            .label = "FitAndQuality",
            .arguments = {L"--quality", L"40", L"--fit", L"640x480", L"--optimize", L"d", L"p"},
            .action = Action::Build,
            .paths = {L"d", L"p"},
            .settings = Optimised(true, 640, 480, 40)},
        Accepted{.label = "AttachedValues",
                 .arguments = {L"--optimize", L"--fit=1x2147483647", L"--quality=100", L"d", L"p"},
                 .action = Action::Build,
                 .paths = {L"d", L"p"},
                 .settings = Optimised(true, 1, 2147483647, 100)},
        Accepted{
            .label = "LowestQualityAndLeadingZeros",
            .arguments = {L"--optimize", L"--quality", L"001", L"--fit", L"007x08", L"d", L"p"},
            .action = Action::Build,
            .paths = {L"d", L"p"},
            .settings = Optimised(true, 7, 8, 1)},
        // Warnings become failures, whether or not the pictures are re-encoded.
        Accepted{.label = "Strict",
                 .arguments = {L"--strict", L"d", L"p"},
                 .action = Action::Build,
                 .paths = {L"d", L"p"},
                 .settings = {},
                 .strict = true},
        Accepted{.label = "StrictAmongPictureOptions",
                 .arguments = {L"--optimize", L"--strict", L"--no-fit", L"d", L"p"},
                 .action = Action::Build,
                 .paths = {L"d", L"p"},
                 .settings = Optimised(false),
                 .strict = true},
        Accepted{.label = "BuildAsJson",
                 .arguments = {L"--json", L"--optimize", L"d", L"p"},
                 .action = Action::Build,
                 .paths = {L"d", L"p"},
                 .settings = Optimised(),
                 .json = true},
        // A size limit in bytes, KiB or MiB; it needs no --optimize, since pictures in the newer
        // formats are re-encoded anyway, and otherwise it still holds the package to its size.
        Accepted{.label = "MaxSizeInBytes",
                 .arguments = {L"--max-size", L"1500000", L"d", L"p"},
                 .action = Action::Build,
                 .paths = {L"d", L"p"},
                 .settings = Limited({}, 1500000, characters::SizeUnit::bytes)},
        Accepted{.label = "MaxSizeInKiB",
                 .arguments = {L"--optimize", L"--max-size=500K", L"d", L"p"},
                 .action = Action::Build,
                 .paths = {L"d", L"p"},
                 .settings = Limited(Optimised(), 500, characters::SizeUnit::kibibytes)},
        Accepted{
            .label = "MaxSizeInMiBSmallLetter",
            .arguments = {L"--optimize", L"--max-size", L"8m", L"--quality", L"90", L"d", L"p"},
            .action = Action::Build,
            .paths = {L"d", L"p"},
            .settings = Limited(Optimised(true, 1000, 1600, 90), 8,
                                characters::SizeUnit::mebibytes)},
        Accepted{.label = "MaxSizeLargestInMiB",
                 .arguments = {L"--max-size", L"8796093022207M", L"d", L"p"},
                 .action = Action::Build,
                 .paths = {L"d", L"p"},
                 .settings = Limited({}, 8796093022207, characters::SizeUnit::mebibytes)},
        // The commands, with the options every command takes, in any order before the paths.
        Accepted{.label = "CheckMany",
                 .arguments = {L"--check", L"a", L"b", L"c"},
                 .action = Action::Check,
                 .paths = {L"a", L"b", L"c"},
                 .settings = {}},
        Accepted{.label = "CheckStrictAsJson",
                 .arguments = {L"--json", L"--check", L"--strict", L"a"},
                 .action = Action::Check,
                 .paths = {L"a"},
                 .settings = {},
                 .strict = true,
                 .json = true},
        Accepted{.label = "CheckAPackageNamedLikeAnOption",
                 .arguments = {L"--check", L"--", L"--help"},
                 .action = Action::Check,
                 .paths = {L"--help"},
                 .settings = {}},
        Accepted{.label = "Unpack",
                 .arguments = {L"--unpack", L"a.vmcharacter", L"a"},
                 .action = Action::Unpack,
                 .paths = {L"a.vmcharacter", L"a"},
                 .settings = {}},
        Accepted{.label = "InitFolder",
                 .arguments = {L"--init", L"art"},
                 .action = Action::Init,
                 .paths = {L"art"},
                 .settings = {}},
        Accepted{.label = "InitFolderAndDescription",
                 .arguments = {L"--init", L"--strict", L"art", L"art.txt"},
                 .action = Action::Init,
                 .paths = {L"art", L"art.txt"},
                 .settings = {},
                 .strict = true}),
    [](const auto& testInfo) { return Label(testInfo); });

// Constructing the CCommandLine must throw a CUsageError whose what() equals the row's message
// exactly. Reaching FAIL means the line was accepted. Any other exception type is not caught here,
// so GoogleTest reports it as a failure.
TEST_P(ArgumentsRefused, WithAUsageError) {
    try {
        const CCommandLine commandLine(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const CUsageError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// Each value error is a fixed prefix followed by the offending text in single quotes, so rows
// complete these shared prefixes. 2147483647 is the largest std::int32_t, the type Optimised takes
// for each side, so FitWidthBeyond32Bits uses 2147483648 to step just past it.
const std::string fitMessage =
    "--fit needs WIDTHxHEIGHT, each a whole number from 1 to 2147483647, not ";
// Rows test just outside both ends, 0 and 101, as well as signs, spaces, empty text and
// non-digits.
const std::string qualityMessage = "--quality needs a whole number from 1 to 100, not ";
// The two literals join into one prefix; the trailing "not " leaves room for the quoted value.
const std::string sizeMessage =
    "--max-size needs SIZE, a whole number of bytes from 1, or with K (KiB) or M (MiB) after it, "
    "not ";

// The quoted value is exactly what was typed after "=" or as the next word, so "--quality=" quotes
// '' and "--max-size=-1" quotes '-1'. Unknown options are named without their "=value". Control
// characters come back escaped as \x1b, \n and \r, so each message stays on one line. When several
// options do not fit the action, the one named is the first given: --no-fit, not --optimize.
// Refused max-size values include a zero, a bare unit, a fraction, G and a spelled-out KiB.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentsRefused,
    ::testing::Values(
        Refused{.label = "QualityZero",
                .arguments = {L"--optimize", L"--quality", L"0", L"d", L"p"},
                .message = qualityMessage + "'0'"},
        Refused{.label = "QualityAboveRange",
                .arguments = {L"--optimize", L"--quality=101", L"d", L"p"},
                .message = qualityMessage + "'101'"},
        Refused{.label = "QualitySigned",
                .arguments = {L"--optimize", L"--quality", L"+50", L"d", L"p"},
                .message = qualityMessage + "'+50'"},
        Refused{.label = "QualityBlank",
                .arguments = {L"--optimize", L"--quality", L" 50", L"d", L"p"},
                .message = qualityMessage + "' 50'"},
        Refused{.label = "QualityEmpty",
                .arguments = {L"--optimize", L"--quality=", L"d", L"p"},
                .message = qualityMessage + "''"},
        Refused{.label = "QualityNotANumber",
                .arguments = {L"--optimize", L"--quality", L"hé", L"d", L"p"},
                .message = qualityMessage + "'hé'"},
        Refused{.label = "MaxSizeZero",
                .arguments = {L"--max-size", L"0K", L"d", L"p"},
                .message = sizeMessage + "'0K'"},
        Refused{.label = "MaxSizeUnitAlone",
                .arguments = {L"--max-size", L"M", L"d", L"p"},
                .message = sizeMessage + "'M'"},
        Refused{.label = "MaxSizeFraction",
                .arguments = {L"--max-size", L"1.5M", L"d", L"p"},
                .message = sizeMessage + "'1.5M'"},
        Refused{.label = "MaxSizeUnknownUnit",
                .arguments = {L"--max-size", L"2G", L"d", L"p"},
                .message = sizeMessage + "'2G'"},
        Refused{.label = "MaxSizeUnitSpelledOut",
                .arguments = {L"--max-size", L"500KiB", L"d", L"p"},
                .message = sizeMessage +
                           "'500KiB'"},
        Refused{.label = "MaxSizeNegative",
                .arguments = {L"--max-size=-1", L"d", L"p"},
                .message = sizeMessage +
                           "'-1'"},
        Refused{.label = "MaxSizeBeyondSixtyFourBits",
                .arguments = {L"--max-size", L"8796093022208M", L"d", L"p"},
                .message = sizeMessage +
                           "'8796093022208M'"},
        Refused{.label = "MaxSizeTwice",
                .arguments = {L"--max-size", L"1M", L"--max-size", L"2M", L"d", L"p"},
                .message = "--max-size is given twice"},
        Refused{.label = "MaxSizeMissingValue",
                .arguments = {L"--max-size"},
                .message = "--max-size needs a value"},
        Refused{.label = "MaxSizeWithACommand",
                .arguments = {L"--check", L"--max-size", L"1M", L"a"},
                .message = "--max-size applies only to building a package: DESCRIPTION PACKAGE"},
        Refused{.label = "QualityMissingValue",
                .arguments = {L"--quality"},
                .message = "--quality needs a value"},
        Refused{.label = "FitWidthBeyond32Bits",
                .arguments = {L"--optimize", L"--fit", L"2147483648x10", L"d", L"p"},
                .message = fitMessage + "'2147483648x10'"},
        Refused{.label = "FitElevenNines",
                .arguments = {L"--optimize", L"--fit", L"10x99999999999", L"d", L"p"},
                .message = fitMessage + "'10x99999999999'"},
        Refused{.label = "FitZero",
                .arguments = {L"--optimize", L"--fit", L"0x10", L"d", L"p"},
                .message = fitMessage + "'0x10'"},
        Refused{.label = "FitOneSide",
                .arguments = {L"--optimize", L"--fit", L"640", L"d", L"p"},
                .message = fitMessage + "'640'"},
        Refused{.label = "FitNoHeight",
                .arguments = {L"--optimize", L"--fit", L"640x", L"d", L"p"},
                .message = fitMessage + "'640x'"},
        Refused{.label = "FitThreeSides",
                .arguments = {L"--optimize", L"--fit", L"1x2x3", L"d", L"p"},
                .message = fitMessage + "'1x2x3'"},
        Refused{.label = "FitMissingValue",
                .arguments = {L"--optimize", L"--fit"},
                .message = "--fit needs a value"},
        Refused{.label = "FlagWithValue",
                .arguments = {L"--optimize=yes", L"d", L"p"},
                .message = "--optimize takes no value"},
        Refused{.label = "RepeatedQuality",
                .arguments = {L"--optimize", L"--quality=5", L"--quality=5", L"d", L"p"},
                .message = "--quality is given twice"},
        Refused{.label = "RepeatedOptimize",
                .arguments = {L"--optimize", L"--optimize", L"d", L"p"},
                .message = "--optimize is given twice"},
        Refused{.label = "FitAndNoFit",
                .arguments = {L"--optimize", L"--no-fit", L"--fit=1x1", L"d", L"p"},
                .message = "--fit and --no-fit contradict each other"},
        // The quality page disables these while "Keep original" is chosen.
        Refused{.label = "QualityWithoutOptimize",
                .arguments = {L"--quality", L"50", L"d", L"p"},
                .message = "--quality has no effect without --optimize"},
        Refused{.label = "FitWithoutOptimize",
                .arguments = {L"--fit", L"5x5", L"d", L"p"},
                .message = "--fit has no effect without --optimize"},
        Refused{.label = "NoFitWithoutOptimize",
                .arguments = {L"--no-fit", L"d", L"p"},
                .message = "--no-fit has no effect without --optimize"},
        // The wizard has its own quality page.
        Refused{.label = "OptionsForTheWizard",
                .arguments = {L"--optimize"},
                .message = "--optimize applies only to building a package: DESCRIPTION PACKAGE"},
        Refused{.label = "OptionsForAnOpenedPackage",
                .arguments = {L"--no-fit", L"--optimize", L"a.vmcharacter"},
                .message = "--no-fit applies only to building a package: DESCRIPTION PACKAGE"},
        Refused{.label = "StrictForAnOpenedPackage",
                .arguments = {L"--strict", L"a.vmcharacter"},
                .message = "--strict applies only to building a package: DESCRIPTION PACKAGE"},
        Refused{.label = "RepeatedStrict",
                .arguments = {L"--strict", L"--strict", L"d", L"p"},
                .message = "--strict is given twice"},
        Refused{.label = "StrictWithValue",
                .arguments = {L"--strict=yes", L"d", L"p"},
                .message = "--strict takes no value"},
        Refused{.label = "HelpWithPaths",
                .arguments = {L"--help", L"d", L"p"},
                .message = "--help stands alone, with no other argument"},
        Refused{.label = "VersionAfterAnOption",
                .arguments = {L"--optimize", L"--version"},
                .message = "--version stands alone, with no other argument"},
        Refused{.label = "HelpWithValue",
                .arguments = {L"--help=all"},
                .message = "--help takes no value"},
        // A misspelt option is not taken for a file.
        Refused{.label = "UnknownOption",
                .arguments = {L"--optimise", L"d", L"p"},
                .message = "unknown option '--optimise'"},
        Refused{.label = "UnknownOptionWithValue",
                .arguments = {L"--strict", L"--colour=red", L"d", L"p"},
                .message = "unknown option '--colour'"},
        // What the user typed comes back shown as names are, one line with no control in it.
        Refused{.label = "UnknownOptionWithControls",
                .arguments = {L"--opt\x1b[2Jimize\n", L"d", L"p"},
                .message = "unknown option '--opt\\x1b[2Jimize\\n'"},
        Refused{.label = "QualityWithControls",
                .arguments = {L"--optimize", L"--quality=9\r0", L"d", L"p"},
                .message = qualityMessage + "'9\\r0'"},
        Refused{.label = "JsonForTheWizard",
                .arguments = {L"--json", L"a.vmcharacter"},
                .message = "--json applies only to building a package: DESCRIPTION PACKAGE"},
        Refused{.label = "JsonTwice",
                .arguments = {L"--json", L"--check", L"--json", L"a"},
                .message = "--json is given twice"},
        Refused{.label = "CheckNothing",
                .arguments = {L"--check", L"--strict"},
                .message = "--check needs at least one PACKAGE"},
        Refused{.label = "UnpackWithoutFolder",
                .arguments = {L"--unpack", L"a.vmcharacter"},
                .message = "--unpack needs two paths: PACKAGE FOLDER"},
        Refused{.label = "UnpackThreePaths",
                .arguments = {L"--unpack", L"a.vmcharacter", L"a", L"b"},
                .message = "--unpack needs two paths: PACKAGE FOLDER"},
        Refused{.label = "InitThreePaths",
                .arguments = {L"--init", L"a", L"b", L"c"},
                .message = "--init needs FOLDER, and at most a DESCRIPTION after it"},
        Refused{.label = "PictureOptionForACommand",
                .arguments = {L"--check", L"--optimize", L"a"},
                .message = "--optimize applies only to building a package: DESCRIPTION PACKAGE"},
        Refused{.label = "TwoCommands",
                .arguments = {L"--check", L"--unpack", L"a", L"b"},
                .message = "--check and --unpack cannot be given together"},
        Refused{.label = "CommandTwice",
                .arguments = {L"--init", L"--init", L"a"},
                .message = "--init is given twice"}),
    [](const auto& testInfo) { return Label(testInfo); });

// More than two paths stays the error it always was, with or without options before them.
TEST(ArgumentCount, MoreThanTwoPathsIsStillAnInvalidCount) {
    // Gives three paths each time: bare, after an option, and with "--optimize" after the first
    // path, where it counts as a third path. Each must raise CArgumentCountError and not
    // CUsageError. ADD_FAILURE, unlike FAIL, does not return, so the loop goes on and all three
    // lists are checked.
    for (const auto& arguments : {std::vector<std::wstring>{L"a", L"b", L"c"},
                                  std::vector<std::wstring>{L"--optimize", L"a", L"b", L"c"},
                                  std::vector<std::wstring>{L"a", L"b", L"--optimize"}}) {
        try {
            const CCommandLine commandLine(arguments);
            ADD_FAILURE() << "accepted";
        } catch (const CUsageError&) {
            ADD_FAILURE() << "a usage error";
        } catch (const CArgumentCountError& error) {
            // The count error keeps its fixed text whatever options come before the paths.
            EXPECT_EQ(std::string(error.what()), "invalid argument count");
        }
    }
}

// The help text shows the defaults the program really uses, so it cannot drift from them.
TEST(HelpScreen, ShowsTheDefaultsInUse) {
    // A default-constructed ExportSettings holds the values the help must quote. If maxWidth and
    // maxHeight are 1000 and 1600, the help must contain "(default 1000x1600)".
    const ExportSettings defaults;
    const std::string help = HelpText();
    // Only the presence of the text is checked, anywhere in the help; on failure the whole help is
    // printed so the missing part can be found.
    EXPECT_NE(help.find("(default " + std::to_string(defaults.maxWidth) + "x" +
                        std::to_string(defaults.maxHeight) + ")"),
              std::string::npos)
        << help;
    // The quality default is matched in the same "(default N)" form, so the help must write both
    // defaults in that form.
    EXPECT_NE(help.find("(default " + std::to_string(defaults.jpegQuality) + ")"),
              std::string::npos);
}
