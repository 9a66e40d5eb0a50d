/*
 * Tests how CCommandLine turns an argument list into an action, up to two paths and export
 * settings, and which lists it refuses. Accepted lists go through one parameterized test that
 * compares all three results. Refused lists must throw CUsageError with an exact message, while
 * too many paths throw a plain std::runtime_error instead. The number of paths picks the action:
 * none starts the wizard, one opens a package and two build one, and the export options apply only
 * to building. A last test ties the help text to the default ExportSettings.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

using Action = CCommandLine::Action;
using characters::ExportSettings;

namespace {

// Built in ExportSettings's member order: keepOriginal set to false, then fit, maximum width,
// maximum height and JPEG quality. The default arguments match what the parser uses under
// --optimize when --fit or --quality is left out, as the Optimize case shows.
ExportSettings Optimised(bool fit = true, std::int32_t width = 1000, std::int32_t height = 1600,
                         std::int32_t quality = 75) {
    return ExportSettings{false, fit, width, height, quality};
}

// `label` names the test case. `action`, `paths` and `settings` are the three results the parsed
// command line must report.
struct Accepted {
    const char* label;
    std::vector<std::wstring> arguments;
    Action action;
    std::vector<std::wstring> paths;
    ExportSettings settings;
};

class ArgumentsAccepted : public ::testing::TestWithParam<Accepted> {};

struct Refused {
    const char* label;
    std::vector<std::wstring> arguments;
    std::string message; // the whole text of the usage error
};

class ArgumentsRefused : public ::testing::TestWithParam<Refused> {};

// An abbreviated template, so one function serves both suites' name generators whatever their
// parameter type.
std::string Label(const auto& info) {
    return info.param.label;
}

} // namespace

TEST_P(ArgumentsAccepted, WithItsActionPathsAndSettings) {
    // Parsing happens in the constructor, which is why refused lists are tested by catching what
    // construction throws.
    const CCommandLine commandLine(GetParam().arguments);
    EXPECT_EQ(commandLine.GetAction(), GetParam().action);
    EXPECT_EQ(commandLine.GetPaths(), GetParam().paths);
    EXPECT_EQ(commandLine.GetExportSettings(), GetParam().settings);
}

// Option parsing stops at "--" or at the first argument that is not a known option. So "-", "-x"
// and "--bogus=1" are paths, and so is "--optimize" after a path. Values come either as the next
// argument or after "=", and leading zeros are read as decimal: "007x08" is 7 by 8. Empty strings
// pass through as paths for the caller to judge. Cases with no options expect default
// ExportSettings.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentsAccepted,
    ::testing::Values(
        // Without options, every command line means what it always did.
        Accepted{"Nothing", {}, Action::Wizard, {}, {}},
        Accepted{"Package", {L"a.vmcharacter"}, Action::OpenPackage, {L"a.vmcharacter"}, {}},
        Accepted{
            "Build", {L"a.txt", L"a.vmcharacter"}, Action::Build, {L"a.txt", L"a.vmcharacter"}, {}},
        Accepted{"EmptyPathsAreLeftToTheCaller", {L"", L""}, Action::Build, {L"", L""}, {}},
        Accepted{"UnknownDashWordsArePaths",
                 {L"-x", L"--bogus=1"},
                 Action::Build,
                 {L"-x", L"--bogus=1"},
                 {}},
        Accepted{"OptionsStopAtTheFirstPath",
                 {L"-", L"--optimize"},
                 Action::Build,
                 {L"-", L"--optimize"},
                 {}},
        Accepted{"Help", {L"--help"}, Action::Help, {}, {}},
        Accepted{"ShortHelp", {L"-h"}, Action::Help, {}, {}},
        Accepted{"Version", {L"--version"}, Action::Version, {}, {}},
        // "--" lets a file be named like an option.
        Accepted{"PackageNamedHelp", {L"--", L"--help"}, Action::OpenPackage, {L"--help"}, {}},
        Accepted{"BuildAfterOptionsEnd",
                 {L"--optimize", L"--", L"--fit", L"-h"},
                 Action::Build,
                 {L"--fit", L"-h"},
                 Optimised()},
        Accepted{"DoubleDashAlone", {L"--"}, Action::Wizard, {}, {}},
        // The quality page's choices, with its defaults where an option is left out.
        Accepted{"Optimize", {L"--optimize", L"d", L"p"}, Action::Build, {L"d", L"p"}, Optimised()},
        Accepted{"NoFit",
                 {L"--optimize", L"--no-fit", L"d", L"p"},
                 Action::Build,
                 {L"d", L"p"},
                 Optimised(false)},
        Accepted{"FitAndQuality",
                 {L"--quality", L"40", L"--fit", L"640x480", L"--optimize", L"d", L"p"},
                 Action::Build,
                 {L"d", L"p"},
                 Optimised(true, 640, 480, 40)},
        Accepted{"AttachedValues",
                 {L"--optimize", L"--fit=1x2147483647", L"--quality=100", L"d", L"p"},
                 Action::Build,
                 {L"d", L"p"},
                 Optimised(true, 1, 2147483647, 100)},
        Accepted{"LowestQualityAndLeadingZeros",
                 {L"--optimize", L"--quality", L"001", L"--fit", L"007x08", L"d", L"p"},
                 Action::Build,
                 {L"d", L"p"},
                 Optimised(true, 7, 8, 1)}),
    [](const auto& testInfo) { return Label(testInfo); });

// Construction must fail, and only with CUsageError. Any other exception escapes the try block and
// fails the test.
TEST_P(ArgumentsRefused, WithAUsageError) {
    try {
        const CCommandLine commandLine(GetParam().arguments);
        FAIL() << "accepted";
    } catch (const CUsageError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// The rejected value is appended in single quotes, exactly as typed.
const std::string fitMessage =
    "--fit needs WIDTHxHEIGHT, each a whole number from 1 to 2147483647, not ";
const std::string qualityMessage = "--quality needs a whole number from 1 to 100, not ";

// Values must be plain digits, from 1 to 2147483647 for each side of --fit and from 1 to 100 for
// --quality. A sign, a space, an empty value, a third side or a number beyond that range is
// refused. A missing value is reported before the --optimize check. Flags refuse "=", each option
// may appear only once, and --fit and --no-fit exclude each other. Help and version must stand
// alone, which is checked before the build-only rule, and the build-only error names the first
// option given.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ArgumentsRefused,
    ::testing::Values(
        Refused{
            "QualityZero", {L"--optimize", L"--quality", L"0", L"d", L"p"}, qualityMessage + "'0'"},
        Refused{"QualityAboveRange",
                {L"--optimize", L"--quality=101", L"d", L"p"},
                qualityMessage + "'101'"},
        Refused{"QualitySigned",
                {L"--optimize", L"--quality", L"+50", L"d", L"p"},
                qualityMessage + "'+50'"},
        Refused{"QualityBlank",
                {L"--optimize", L"--quality", L" 50", L"d", L"p"},
                qualityMessage + "' 50'"},
        Refused{"QualityEmpty", {L"--optimize", L"--quality=", L"d", L"p"}, qualityMessage + "''"},
        Refused{"QualityNotANumber",
                {L"--optimize", L"--quality", L"hé", L"d", L"p"},
                qualityMessage + "'hé'"},
        Refused{"QualityMissingValue", {L"--quality"}, "--quality needs a value"},
        Refused{"FitWidthBeyond32Bits",
                {L"--optimize", L"--fit", L"2147483648x10", L"d", L"p"},
                fitMessage + "'2147483648x10'"},
        Refused{"FitElevenNines",
                {L"--optimize", L"--fit", L"10x99999999999", L"d", L"p"},
                fitMessage + "'10x99999999999'"},
        Refused{"FitZero", {L"--optimize", L"--fit", L"0x10", L"d", L"p"}, fitMessage + "'0x10'"},
        Refused{"FitOneSide", {L"--optimize", L"--fit", L"640", L"d", L"p"}, fitMessage + "'640'"},
        Refused{
            "FitNoHeight", {L"--optimize", L"--fit", L"640x", L"d", L"p"}, fitMessage + "'640x'"},
        Refused{"FitThreeSides",
                {L"--optimize", L"--fit", L"1x2x3", L"d", L"p"},
                fitMessage + "'1x2x3'"},
        Refused{"FitMissingValue", {L"--optimize", L"--fit"}, "--fit needs a value"},
        Refused{"FlagWithValue", {L"--optimize=yes", L"d", L"p"}, "--optimize takes no value"},
        Refused{"RepeatedQuality",
                {L"--optimize", L"--quality=5", L"--quality=5", L"d", L"p"},
                "--quality is given twice"},
        Refused{"RepeatedOptimize",
                {L"--optimize", L"--optimize", L"d", L"p"},
                "--optimize is given twice"},
        Refused{"FitAndNoFit",
                {L"--optimize", L"--no-fit", L"--fit=1x1", L"d", L"p"},
                "--fit and --no-fit contradict each other"},
        // The quality page disables these while "Keep original" is chosen.
        Refused{"QualityWithoutOptimize",
                {L"--quality", L"50", L"d", L"p"},
                "--quality has no effect without --optimize"},
        Refused{"FitWithoutOptimize",
                {L"--fit", L"5x5", L"d", L"p"},
                "--fit has no effect without --optimize"},
        Refused{"NoFitWithoutOptimize",
                {L"--no-fit", L"d", L"p"},
                "--no-fit has no effect without --optimize"},
        // The wizard has its own quality page.
        Refused{"OptionsForTheWizard",
                {L"--optimize"},
                "--optimize applies only to building a package: DESCRIPTION PACKAGE"},
        Refused{"OptionsForAnOpenedPackage",
                {L"--no-fit", L"--optimize", L"a.vmcharacter"},
                "--no-fit applies only to building a package: DESCRIPTION PACKAGE"},
        Refused{"HelpWithPaths",
                {L"--help", L"d", L"p"},
                "--help stands alone, with no other argument"},
        Refused{"VersionAfterAnOption",
                {L"--optimize", L"--version"},
                "--version stands alone, with no other argument"},
        Refused{"HelpWithValue", {L"--help=all"}, "--help takes no value"}),
    [](const auto& testInfo) { return Label(testInfo); });

// More than two paths stays the error it always was, with or without options before them.
TEST(ArgumentCount, MoreThanTwoPathsIsStillAnInvalidCount) {
    // In the third list the option comes after a path, so it is read as a third path.
    for (const auto& arguments : {std::vector<std::wstring>{L"a", L"b", L"c"},
                                  std::vector<std::wstring>{L"--optimize", L"a", L"b", L"c"},
                                  std::vector<std::wstring>{L"a", L"b", L"--optimize"}}) {
        // CUsageError is caught first, so a usage error here counts as a failure even if that type
        // derives from std::runtime_error.
        try {
            const CCommandLine commandLine(arguments);
            ADD_FAILURE() << "accepted";
        } catch (const CUsageError&) {
            ADD_FAILURE() << "a usage error";
        } catch (const std::runtime_error& error) {
            // The count error keeps its own plain message, separate from the usage errors.
            EXPECT_EQ(std::string(error.what()), "invalid argument count");
        }
    }
}

// The help text shows the defaults the program really uses, so it cannot drift from them.
TEST(HelpScreen, ShowsTheDefaultsInUse) {
    // The defaults come from a default-constructed ExportSettings. The help must show them as
    // "(default WIDTHxHEIGHT)" and "(default QUALITY)".
    const ExportSettings defaults;
    const std::string help = HelpText();
    EXPECT_NE(help.find("(default " + std::to_string(defaults.maxWidth) + "x" +
                        std::to_string(defaults.maxHeight) + ")"),
              std::string::npos)
        << help;
    EXPECT_NE(help.find("(default " + std::to_string(defaults.jpegQuality) + ")"),
              std::string::npos);
}
