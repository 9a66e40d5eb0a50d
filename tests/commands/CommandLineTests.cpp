#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "characters/zip/ZipWriter.h"
#include "support/BuildPaths.h"
#include "support/Command.h"
#include "support/GateVerdict.h"
#include "support/OpenFiles.h"
#include "support/PictureMaking.h"
#include "support/Pictures.h"
#include "support/PythonZip.h"
#include "support/ScratchFolder.h"
#include "support/ZipTestSupport.h"

#include <boost/filesystem/operations.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = boost::filesystem;
using testing_support::CommandResult;
using testing_support::Quoted;
using testing_support::ScratchFolder;
using Json = nlohmann::ordered_json;

namespace {

const std::string descriptionError = "An error occurred with this Character description file.\n";
const std::string unableToSave = "Unable to save file.\n";
const std::string helpHint = "Try 'velmora-character-wizard --help' for more information.\n";
// Exit code 1, as callers of old rely on, but worded like a usage error.
const std::string countError = "velmora-character-wizard: invalid argument count\n" + helpHint;
// Without a display: what is wrong, and what to do instead, naming the program as started.
const std::string noDisplay = std::string("no display to show the wizard on\n"
                                          "Start it from a desktop session (X11 or Wayland), "
                                          "or build a package without it:\n  ") +
                              build_paths::Program() + " DESCRIPTION PACKAGE\n" +
                              build_paths::Program() + " --help tells more.\n";

// The program as a user starts it from a terminal-less shell in `folder`, with no display
// unless `environment` names one: nobody can answer a question there, and everything it says
// goes to standard error. Redirections at the end of `arguments` ("2>/dev/null", ">out.json")
// are the program's own, made after the output takes in standard error.
CommandResult RunProgram(const ScratchFolder& folder, const std::string& arguments,
                         const std::string& environment = "") {
    return testing_support::RunCommand(
        "cd " + Quoted(folder.Path().string()) +
        " && { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " + environment + " " +
        Quoted(build_paths::Program()) + " " + arguments + " </dev/null; }");
}

// The one JSON document a run wrote: a single line that ends `output`. Fails the test (and gives
// null) when it is anything else.
Json JsonDocument(const std::string& output) {
    EXPECT_TRUE(output.ends_with("\n") && output.find('\n') == output.size() - 1)
        << "not one line: " << output;
    try {
        return Json::parse(output);
    } catch (const nlohmann::json::exception& error) {
        ADD_FAILURE() << error.what() << " in: " << output;
        return nullptr;
    }
}

// An object less the keys named, to compare what is left of it.
Json Without(Json object, std::initializer_list<const char*> keys) {
    for (const char* key : keys)
        object.erase(key);
    return object;
}

class CommandLine : public ::testing::Test {
protected:
    CommandLine() {
        testing_support::WritePicture(folder, L"art/avatar.png", 300, 300);
        testing_support::WritePicture(folder, L"art/poses/happy.png", 30, 20);
        folder.WriteFile(L"art/ann.txt", "[Character]\r\nName=Ann\r\nAvatar=avatar.png\r\n"
                                         "[Poses]\r\nposes\\happy.png=Happy\r\n");
    }

    bool Exists(const std::string& relative) const { return fs::exists(folder.Path() / relative); }

    ScratchFolder folder;
};

} // namespace

TEST_F(CommandLine, BuildsAPackageFromRelativePaths) {
    const CommandResult result = RunProgram(folder, "art/ann.txt ann.vmcharacter");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(testing_support::ListEntries(folder / L"ann.vmcharacter"),
              (std::vector<std::string>{"avatar.jpg", "happy.png", "description.txt"}));
}

struct Refusal {
    const char* label;
    std::string arguments;
    std::string message;
};

class CommandLineRefuses : public CommandLine, public ::testing::WithParamInterface<Refusal> {};

// Every refusal exits with 1, says why on standard error and leaves no package behind.
TEST_P(CommandLineRefuses, WithExitCodeOneAndItsMessage) {
    const CommandResult result = RunProgram(folder, GetParam().arguments);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, GetParam().message);
    EXPECT_FALSE(Exists("out.vmcharacter"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLineRefuses,
    ::testing::Values(
        Refusal{.label = "ThreeArguments",
                .arguments = "art/ann.txt out.vmcharacter extra",
                .message = countError},
        Refusal{.label = "EmptyDescription",
                .arguments = "'' out.vmcharacter",
                .message = "empty description path\n"},
        Refusal{.label = "EmptyPackage",
                .arguments = "missing.txt ''",
                .message = "empty package path\n"},
        Refusal{.label = "EmptyOnlyArgument", .arguments = "''", .message = "empty package path\n"},
        Refusal{.label = "MissingDescription",
                .arguments = "missing.txt out.vmcharacter",
                .message = descriptionError + "\"missing.txt\": No such file or directory\n"},
        Refusal{.label = "BrokenDescription",
                .arguments = "art/avatar.png out.vmcharacter",
                .message = descriptionError + "\"avatar.png\": not a character description\n"},
        Refusal{.label = "MissingFolder",
                .arguments = "art/ann.txt nowhere/out.vmcharacter",
                .message = unableToSave + "\"out.vmcharacter\": No such file or directory\n"},
        // Refused by the test for a package to replace, before anything is written.
        Refusal{.label = "FolderNameTooLong",
                .arguments = "art/ann.txt " + std::string(300, 'x') + "/out.vmcharacter",
                .message = unableToSave + "\"out.vmcharacter\": File name too long\n"},
        Refusal{.label = "NotAPackage",
                .arguments = "art/ann.txt",
                .message = "This is not a Velmora Character package.\n\"ann.txt\": not a zip "
                           "archive\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// No shell can start a process without even its own path; a parent that does so gets the
// refusal of a wrong argument count, not the wizard.
TEST_F(CommandLine, AnEmptyArgumentListIsRefused) {
    const CommandResult result =
        testing_support::RunCommand("cd " + Quoted(folder.Path().string()) +
                                    " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM " +
                                    Quoted(build_paths::ExecWithoutArguments()) + " " +
                                    Quoted(build_paths::Program()) + " </dev/null");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, countError);
}

// What a description names that the program cannot take is left out with a warning line each on
// standard error, and the rest is built; --strict makes any warning a failure before anything
// is written.
TEST_F(CommandLine, PicturesLeftOutAreWarnedOfAndStrictFails) {
    folder.WriteFile(L"art/walk.tif",
                     picture_making::Encode(picture_making::MakeFlat(4, 3, 24), FIF_PPMRAW, 0));
    folder.WriteFile(L"art/jump.webp",
                     picture_making::Encode(picture_making::MakeFlat(4, 3, 24), FIF_TARGA, 0));
    folder.WriteFile(L"art/notes.png", "just words");
    folder.WriteFile(L"art/mixed.txt", "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\n"
                                       "walk.tif=\nposes/happy.png=Happy\njump.webp=\n"
                                       "notes.png=\ngone.png=\n");
    std::string warnings;
    for (const wchar_t* name : {L"walk.tif", L"jump.webp", L"notes.png", L"gone.png"})
        warnings += "warning: " +
                    characters::ToUtf8(
                        testing_support::GateVerdict(folder / (std::wstring(L"art/") + name))) +
                    "; left out\n";

    CommandResult result = RunProgram(folder, "art/mixed.txt ann.vmcharacter");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, warnings);
    EXPECT_EQ(testing_support::ListEntries(folder / L"ann.vmcharacter"),
              (std::vector<std::string>{"avatar.jpg", "happy.png", "description.txt"}));

    result = RunProgram(folder, "--strict art/mixed.txt strict.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, warnings + "not built: --strict turns the warnings into a failure\n");
    EXPECT_FALSE(Exists("strict.vmcharacter"));
    EXPECT_EQ(RunProgram(folder, "--strict art/ann.txt strict.vmcharacter").exitCode, 0)
        << "nothing to warn of";
}

// A description written in Windows-1252 by an older tool keeps its letters; the warning says
// how it was read, and --strict refuses it.
TEST_F(CommandLine, ADescriptionThatIsNoUtf8IsReadAsWindows1252) {
    folder.WriteFile(L"art/old.txt", "[Character]\r\nName=D\xE9j\xE0 vu\r\nAvatar=avatar.png\r\n"
                                     "[Poses]\r\nposes\\happy.png=Caf\xE9\r\n");
    const std::string warning = "warning: \"old.txt\": not UTF-8; read as Windows-1252\n";

    CommandResult result = RunProgram(folder, "art/old.txt old.vmcharacter");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, warning);
    EXPECT_NE(testing_support::ReadEntry(folder / L"old.vmcharacter", "description.txt")
                  .find("Name=D\xC3\xA9j\xC3\xA0 vu\r\n"),
              std::string::npos);

    result = RunProgram(folder, "--strict art/old.txt strict.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, warning + "not built: --strict turns the warnings into a failure\n");
    EXPECT_FALSE(Exists("strict.vmcharacter"));
}

TEST_F(CommandLine, AMissingAvatarFailsTheSave) {
    folder.WriteFile(L"art/noavatar.txt", "[Character]\nName=Ann\nAvatar=gone.png\n");
    const CommandResult result = RunProgram(folder, "art/noavatar.txt out.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "warning: \"gone.png\": No such file or directory; left out\n" +
                                 unableToSave + "no picture given\n");
    EXPECT_FALSE(Exists("out.vmcharacter"));
}

TEST_F(CommandLine, WithoutATerminalAnExistingPackageIsKept) {
    folder.WriteFile(L"out.vmcharacter", "old package");
    const CommandResult result = RunProgram(folder, "art/ann.txt out.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "File \"out.vmcharacter\" already exists.\nDo you want to replace "
                             "it? [y/N] n (no terminal to answer on)\n");
    EXPECT_EQ(testing_support::ReadFileBytes(folder.Path() / "out.vmcharacter"), "old package");
}

// On a terminal the question waits for an answer; `script` gives the program one.
TEST_F(CommandLine, OnATerminalYesReplacesTheExistingPackage) {
    folder.WriteFile(L"out.vmcharacter", "old package");
    const std::string program = Quoted(build_paths::Program()) + " art/ann.txt out.vmcharacter";
    const CommandResult result = testing_support::RunCommand(
        "cd " + Quoted(folder.Path().string()) + " && printf 'y\\n' | script -qec " +
        Quoted(program) + " /dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Do you want to replace it? [y/N]"), std::string::npos);
    EXPECT_EQ(testing_support::ListEntries(folder / L"out.vmcharacter").back(), "description.txt");
}

// Only the wizard needs a display. Without one it says so instead of failing somewhere in the
// window system, while building a package works as before.
TEST_F(CommandLine, WithoutADisplayOnlyTheWizardIsRefused) {
    CommandResult result = RunProgram(folder, "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, noDisplay);

    result = RunProgram(folder, "art/ann.txt ann.vmcharacter");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");

    // A package that opens would have been shown.
    result = RunProgram(folder, "ann.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, noDisplay);
}

// A display that is named but cannot be reached ends the wizard with one line and exit code 1,
// not with the window system's abort; building a package never looks at the display.
struct Unreachable {
    const char* label;
    std::string environment;
    bool wizard; // or build mode
};

class CommandLineUnreachableDisplay : public CommandLine,
                                      public ::testing::WithParamInterface<Unreachable> {};

TEST_P(CommandLineUnreachableDisplay, EndsTheWizardWithOneLine) {
    const std::string arguments = GetParam().wizard ? "" : "art/ann.txt ann.vmcharacter";
    const CommandResult result = RunProgram(folder, arguments, GetParam().environment);
    if (!GetParam().wizard) {
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output, "");
        return;
    }
    EXPECT_EQ(result.exitCode, 1) << result.output;
    // The window system's reason on the first line, then what to do.
    EXPECT_EQ(result.output.rfind("no display to show the wizard on: ", 0), 0u) << result.output;
    const std::string advice = noDisplay.substr(noDisplay.find('\n'));
    EXPECT_EQ(result.output.substr(result.output.find('\n')), advice) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, CommandLineUnreachableDisplay,
    ::testing::Values(Unreachable{.label = "UnknownPlatform",
                                  .environment = "QT_QPA_PLATFORM=no-such-platform",
                                  .wizard = true},
                      Unreachable{.label = "NoX11Server",
                                  .environment = "DISPLAY=:97 QT_QPA_PLATFORM=xcb",
                                  .wizard = true},
                      Unreachable{.label = "UnknownPlatformBuild",
                                  .environment = "QT_QPA_PLATFORM=no-such-platform",
                                  .wizard = false},
                      Unreachable{.label = "NoX11ServerBuild",
                                  .environment = "DISPLAY=:97 QT_QPA_PLATFORM=xcb",
                                  .wizard = false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Whatever no operation turned into a message of its own reaches the top-level handler, which
// shows the library's text and exits with 1: a relative path cannot be made absolute once the
// current folder is gone.
TEST_F(CommandLine, UnexpectedFailuresEndWithTheirOwnText) {
    const CommandResult result = testing_support::RunCommand(
        "cd " + Quoted(folder.Path().string()) + " && mkdir gone && cd gone && rmdir ../gone && " +
        Quoted(build_paths::Program()) + " ann.txt out.vmcharacter </dev/null");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("current_path"), std::string::npos) << result.output;
}

// Help and version answer on standard output, alone, and need neither a display nor a file.
TEST_F(CommandLine, HelpAndVersionGoToStandardOutput) {
    for (const char* option : {"--help", "-h"}) {
        const CommandResult result = RunProgram(folder, std::string(option) + " 2>errors.txt");
        EXPECT_EQ(result.exitCode, 0) << option;
        EXPECT_EQ(result.output.rfind("Usage: velmora-character-wizard [PACKAGE]\n", 0), 0u)
            << result.output;
        EXPECT_NE(result.output.find("Exit status:"), std::string::npos);
        EXPECT_EQ(testing_support::ReadFileBytes(folder.Path() / "errors.txt"), "");
    }
    const CommandResult result = RunProgram(folder, "--version 2>errors.txt");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "velmora-character-wizard " VELMORA_VERSION "\n");
    EXPECT_EQ(testing_support::ReadFileBytes(folder.Path() / "errors.txt"), "");

    // Output that cannot be written is a failure, not a silent success.
    EXPECT_EQ(RunProgram(folder, "--help >/dev/full").exitCode, 1);
}

// After "--" a file named like an option is a path: this one is opened as a package.
TEST_F(CommandLine, DoubleDashEndsTheOptions) {
    folder.WriteFile(L"--help", "not a package");
    const CommandResult result = RunProgram(folder, "-- --help");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output,
              "This is not a Velmora Character package.\n\"--help\": not a zip archive\n");
}

// A usage error says what is wrong and where to look, exits with 2 and does nothing at all.
TEST_F(CommandLine, AUsageErrorExitsWithTwoAndWritesNothing) {
    for (const std::string arguments :
         {"--optimize --quality 0 art/ann.txt out.vmcharacter",
          "--fit 20x10 art/ann.txt out.vmcharacter", "--optimize out.vmcharacter",
          "--optimise art/ann.txt out.vmcharacter", "--unpack out.vmcharacter",
          "--check --fit 1x1 out.vmcharacter"}) {
        const CommandResult result = RunProgram(folder, arguments);
        EXPECT_EQ(result.exitCode, 2) << arguments;
        EXPECT_NE(result.output.find("\nTry 'velmora-character-wizard --help' for more "
                                     "information.\n"),
                  std::string::npos)
            << result.output;
        EXPECT_FALSE(Exists("out.vmcharacter")) << arguments;
    }
    EXPECT_EQ(RunProgram(folder, "--optimise art/ann.txt out.vmcharacter").output,
              "unknown option '--optimise'\n" + helpHint);
}

struct Animation {
    const char* label;
    std::string options;
    std::string stored;  // the JSON of the pose, less its name, size and source
    std::string warning; // on standard error
};

class CommandLineAnimation : public CommandLine, public ::testing::WithParamInterface<Animation> {};

// An animated pose kept as it is stays animated; re-encoded, it keeps only its first frame, which
// build mode says on standard error and in its JSON.
TEST_P(CommandLineAnimation, IsCutOnlyWhenReencodedAndThenSaysSo) {
    picture_making::SaveAnimatedGif(3, 400, 300, folder / L"art/dance.gif");
    folder.WriteFile(L"art/dance.txt",
                     "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\ndance.gif=Dance\n");
    const CommandResult result = RunProgram(
        folder, GetParam().options + " --json art/dance.txt ann.vmcharacter >summary.json");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, GetParam().warning);
    const Json pose =
        JsonDocument(testing_support::ReadFileBytes(folder.Path() / "summary.json"))["entries"][1];
    EXPECT_EQ(pose["source"], (folder.Path() / "art/dance.gif").string());
    EXPECT_EQ(Without(pose, {"name", "size", "source"}), Json::parse(GetParam().stored));
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineAnimation,
    ::testing::Values(
        Animation{.label = "Kept", .options = "", .stored = R"({"stored": "kept"})", .warning = ""},
        Animation{.label = "Reencoded",
                  .options = "--optimize --fit 200x200",
                  .stored = R"({"stored": "re-encoded", "quality": 75, "reason": "optimize",
                                "firstFrameOnly": true})",
                  .warning = "warning: \"dance.gif\": animated; only the first frame is stored\n"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Pictures as phones and the web make them (HEIC, AVIF, WebP, TIFF, made by Debian's encoders)
// build a package even when originals are kept: each goes in re-encoded as a JPEG that every
// reader of packages knows, its transparency as a mask, and build mode says so for each.
TEST_F(CommandLine, PicturesOfNewerFormatsAreReencodedAndSaidSo) {
    const std::vector<std::string> samples{"rgb.heic",   "grid.avif",     "lossy.webp",
                                           "alpha.webp", "animated.webp", "pages.tif"};
    std::string description = "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\n";
    for (const std::string& sample : samples) {
        fs::copy_file(fs::path(build_paths::FormatSamples()) / sample,
                      folder.Path() / "art" / sample);
        description += sample + "=" + sample + "\n";
    }
    folder.WriteFile(L"art/phone.txt", description);

    const CommandResult result =
        RunProgram(folder, "--json art/phone.txt ann.vmcharacter >summary.json");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::string warnings;
    for (const std::string& sample : samples) {
        warnings +=
            "warning: \"" + sample + "\": a package cannot keep its format; re-encoded as JPEG\n";
        // A TIFF of several pages counts its pages as frames: only the first goes in.
        if (sample == "animated.webp" || sample == "pages.tif")
            warnings += "warning: \"" + sample + "\": animated; only the first frame is stored\n";
    }
    // (The samples are one picture, so the package's check notes the same bytes more than once.)
    EXPECT_TRUE(result.output.ends_with(warnings)) << result.output;
    const Json entries =
        JsonDocument(testing_support::ReadFileBytes(folder.Path() / "summary.json"))["entries"];
    for (const Json& entry : entries) {
        // (A mask made from transparency has no source.)
        const std::string source =
            entry.contains("source") && entry["source"].is_string() ? entry["source"] : "";
        if (source.ends_with(".heic") || source.ends_with(".avif") || source.ends_with(".webp") ||
            source.ends_with(".tif")) {
            EXPECT_EQ(Without(entry, {"name", "size", "source", "quality"}),
                      Json({{"stored", "re-encoded"},
                            {"reason", "format"},
                            {"firstFrameOnly", source.ends_with("/animated.webp") ||
                                                   source.ends_with("/pages.tif")}}))
                << entry;
        }
    }

    const std::wstring package = (folder.Path() / "ann.vmcharacter").wstring();
    EXPECT_EQ(
        testing_support::ListEntries(package),
        (std::vector<std::string>{"avatar.jpg", "rgb.jpg", "grid.jpg", "lossy.jpg", "alpha.jpg",
                                  "alpha.mask", "animated.jpg", "pages.jpg", "description.txt"}));
    // The package passes its own check, and every picture in it is a JPEG.
    EXPECT_EQ(RunProgram(folder, "--check ann.vmcharacter").exitCode, 0);
    for (const char* entry : {"rgb.jpg", "grid.jpg", "lossy.jpg", "alpha.jpg", "pages.jpg"})
        EXPECT_TRUE(testing_support::ReadEntry(package, entry).starts_with("\xFF\xD8\xFF"))
            << entry;
}

struct Optimisation {
    const char* label;
    std::string options;
    testing_support::PictureSize pose; // of the 400 x 300 bitmap pose as stored
};

class CommandLineOptimises : public CommandLine,
                             public ::testing::WithParamInterface<Optimisation> {};

// The quality page's choices made on the command line: the pose is re-encoded as JPEG, fitted
// into the box unless --no-fit says otherwise. (A picture the JPEG would not make smaller stays
// as it is, so the pose is an uncompressed bitmap.)
TEST_P(CommandLineOptimises, ThePoses) {
    testing_support::WritePicture(folder, L"art/poses/large.bmp", 400, 300, "bmp");
    folder.WriteFile(L"art/large.txt",
                     "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\nposes/large.bmp=Large\n");
    const CommandResult result =
        RunProgram(folder, GetParam().options + " art/large.txt ann.vmcharacter");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    const std::wstring package = folder / L"ann.vmcharacter";
    ASSERT_EQ(testing_support::ListEntries(package),
              (std::vector<std::string>{"avatar.jpg", "large.jpg", "description.txt"}));
    folder.WriteFile(L"large.jpg", testing_support::ReadEntry(package, "large.jpg"));
    EXPECT_EQ(testing_support::ReadPictureSize(folder / L"large.jpg"), GetParam().pose);
}

INSTANTIATE_TEST_SUITE_P(
    Options, CommandLineOptimises,
    ::testing::Values(
        Optimisation{.label = "DefaultBoxIsLarger", .options = "--optimize", .pose = {400, 300}},
        Optimisation{.label = "IntoABox",
                     .options = "--optimize --fit 200x200 --quality 40",
                     .pose = {200, 150}},
        Optimisation{
            .label = "NoFit", .options = "--optimize --no-fit --quality=90", .pose = {400, 300}}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

namespace {

// The names in a folder, so that a test can tell that nothing was left behind.
std::set<std::string> NamesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (fs::directory_iterator it(folder), end; it != end; ++it)
        names.insert(it->path().filename().string());
    return names;
}

} // namespace

// Ctrl+C or a polite kill during a build stops the save cleanly, and the program still ends by
// that signal, so a shell or a script sees it was interrupted. Without a terminal on standard
// error nothing is printed on the way.
TEST_F(CommandLine, AnInterruptedBuildLeavesNothingAndEndsByTheSignal) {
    std::string description = "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\n";
    for (const wchar_t* name : {L"big1.png", L"big2.png", L"big3.png", L"big4.png"}) {
        testing_support::WritePicture(folder, std::wstring(L"art/") + name, 4000, 3000);
        description += characters::ToUtf8(name) + "=Big\n";
    }
    folder.WriteFile(L"art/big.txt", description);
    const ScratchFolder logs;

    for (const int signal : {SIGINT, SIGTERM}) {
        const std::set<std::string> before = NamesIn(folder.Path());
        const std::string log = (logs.Path() / "stderr").string();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::chdir(folder.Path().c_str()) != 0 || !std::freopen("/dev/null", "r", stdin) ||
                !std::freopen(log.c_str(), "w", stderr))
                ::_exit(125);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            ::execl(build_paths::Program(), build_paths::Program(), "--optimize", "art/big.txt",
                    "ann.vmcharacter", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Once the temporary package is open the save is under way; it may have no name yet.
        int status = 0;
        pid_t ended = 0;
        while ((ended = ::waitpid(child, &status, WNOHANG)) == 0 &&
               !testing_support::HasFileOpenIn(child, folder.Path()))
            std::this_thread::yield();
        if (ended == 0) {
            ASSERT_EQ(::kill(child, signal), 0);
            ASSERT_EQ(::waitpid(child, &status, 0), child);
        }

        ASSERT_TRUE(WIFSIGNALED(status)) << "ended on its own, status " << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        EXPECT_EQ(NamesIn(folder.Path()), before) << "no package and no temporary file";
        EXPECT_EQ(testing_support::ReadFileBytes(log), "");
    }
}

// ---------------------------------------------------------------------------------------------
// The wizard when its session goes away

namespace {

// How long a test waits for the wizard before it takes it for hung: a guard against a test that
// never ends, not a measure of speed.
constexpr auto hungAfter = std::chrono::minutes(2);

// The wizard on the offscreen platform, with its temporary and settings folders in scratch
// folders of its own.
class WizardProcess {
public:
    WizardProcess(const ScratchFolder& home, const std::string& package) {
        const std::string log = (home.Path() / "stderr").string();
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        if (!std::freopen("/dev/null", "r", stdin) || !std::freopen(log.c_str(), "w", stderr))
            ::_exit(125);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("TMPDIR", (home.Path() / "tmp").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home.Path() / "config").c_str(), 1);
        if (package.empty())
            ::execl(build_paths::Program(), build_paths::Program(), static_cast<char*>(nullptr));
        else
            ::execl(build_paths::Program(), build_paths::Program(), package.c_str(),
                    static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ~WizardProcess() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    WizardProcess(const WizardProcess&) = delete;
    WizardProcess& operator=(const WizardProcess&) = delete;

    pid_t Pid() const { return pid_; }

    // Waits until `done` holds while the wizard waits for the user (asleep in its event loop).
    // False when the wizard ended or seemed hung first.
    bool WaitUntilIdleAnd(const std::function<bool()>& done) {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < hungAfter) {
            if (Ended())
                return false;
            if (done() && IsAsleep())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The wait status once the wizard has ended after `signal`; nothing when it seemed hung.
    std::optional<int> EndBy(int signal) {
        if (::kill(pid_, signal) != 0)
            return std::nullopt;
        const auto start = std::chrono::steady_clock::now();
        while (!Ended() && std::chrono::steady_clock::now() - start < hungAfter)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return status_;
    }

private:
    bool Ended() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_)
            status_ = status;
        return status_.has_value();
    }

    // The state letter of /proc/PID/stat, after the name in parentheses.
    bool IsAsleep() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        const std::string line((std::istreambuf_iterator<char>(stat)),
                               std::istreambuf_iterator<char>());
        const std::size_t nameEnd = line.rfind(')');
        return nameEnd != std::string::npos && line.compare(nameEnd, 3, ") S") == 0;
    }

    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The working folders in the wizard's temporary folder.
std::vector<fs::path> WorkingFolders(const ScratchFolder& home) {
    std::vector<fs::path> folders;
    boost::system::error_code error;
    for (fs::directory_iterator it(home.Path() / "tmp" / "Velmora", error), end;
         !error && it != end; it.increment(error)) {
        if (it->path().filename().string().starts_with("CharacterWizard"))
            folders.push_back(it->path());
    }
    return folders;
}

struct Ending {
    const char* label;
    int signal;
    bool damaged; // the package does not open: its message waits for an answer
};

class WizardEnding : public CommandLine, public ::testing::WithParamInterface<Ending> {};

} // namespace

// A logout (SIGHUP), a polite kill (SIGTERM) or Ctrl+C where it was started ends the wizard as
// a close would, less the question nobody is left to answer, even while a message waits: its
// working folder goes, and the process ends by that very signal.
TEST_P(WizardEnding, RemovesItsWorkingFolderAndEndsByTheSignal) {
    const ScratchFolder home;
    std::string package = (folder.Path() / "ann.vmcharacter").string();
    if (GetParam().damaged) {
        characters::CZipWriter writer;
        writer.Open(folder / L"ann.vmcharacter");
        writer.OpenNewFile(L"a.png");
        writer.CloseFile();
        writer.Close();
    } else {
        ASSERT_EQ(RunProgram(folder, "art/ann.txt ann.vmcharacter").exitCode, 0);
    }
    WizardProcess wizard(home, package);
    ASSERT_TRUE(wizard.WaitUntilIdleAnd([&] { return !WorkingFolders(home).empty(); }))
        << testing_support::ReadFileBytes(home.Path() / "stderr");

    const std::optional<int> status = wizard.EndBy(GetParam().signal);

    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFSIGNALED(*status)) << "ended with status " << *status;
    EXPECT_EQ(WTERMSIG(*status), GetParam().signal);
    EXPECT_TRUE(WorkingFolders(home).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, WizardEnding,
    ::testing::Values(
        Ending{.label = "Terminate", .signal = SIGTERM, .damaged = false},
        Ending{.label = "HangUp", .signal = SIGHUP, .damaged = false},
        Ending{.label = "Interrupt", .signal = SIGINT, .damaged = false},
        Ending{.label = "TerminateWhileAMessageWaits", .signal = SIGTERM, .damaged = true}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// Nothing can catch kill -9: the folder stays until the next wizard starts and sweeps it.
TEST_F(CommandLine, TheWorkingFolderOfAKilledWizardGoesWithTheNextStart) {
    const ScratchFolder home;
    ASSERT_EQ(RunProgram(folder, "art/ann.txt ann.vmcharacter").exitCode, 0);
    {
        WizardProcess killed(home, (folder.Path() / "ann.vmcharacter").string());
        ASSERT_TRUE(killed.WaitUntilIdleAnd([&] { return !WorkingFolders(home).empty(); }));
        const std::optional<int> status = killed.EndBy(SIGKILL);
        ASSERT_TRUE(status && WIFSIGNALED(*status));
    }
    ASSERT_EQ(WorkingFolders(home).size(), 1u);

    WizardProcess next(home, "");
    EXPECT_TRUE(next.WaitUntilIdleAnd([&] { return WorkingFolders(home).empty(); }))
        << testing_support::ReadFileBytes(home.Path() / "stderr");
    EXPECT_TRUE(next.EndBy(SIGTERM));
}

// ---------------------------------------------------------------------------------------------
// Checking, unpacking and describing a folder

namespace {

// A package as other tools may write it: `entries` added in order, each stored as it is.
void WriteZip(const std::wstring& path,
              const std::vector<std::pair<std::wstring, std::string>>& entries) {
    characters::CZipWriter writer;
    writer.Open(path);
    for (const auto& [name, bytes] : entries)
        writer.AddStoredEntry(name, bytes);
    writer.Close();
}

} // namespace

// One line a finding on standard output, nothing for a clean package; the exit code says
// whether any package has an error, or with --strict any finding at all.
TEST_F(CommandLine, CheckTellsFindingsAndExitsByTheirSeverity) {
    ASSERT_EQ(RunProgram(folder, "art/ann.txt good.vmcharacter").exitCode, 0);
    const std::wstring good = folder / L"good.vmcharacter";
    WriteZip(folder / L"extra.vmcharacter",
             {{L"avatar.jpg", testing_support::ReadEntry(good, "avatar.jpg")},
              {L"happy.png", testing_support::ReadEntry(good, "happy.png")},
              {L"notes.txt", "to do"},
              {L"description.txt", testing_support::ReadEntry(good, "description.txt")}});
    folder.WriteFile(L"broken.vmcharacter", "no archive");
    const std::string unnamed =
        "extra.vmcharacter: entry-unnamed: notes.txt: warning: nothing in the description names "
        "it\n";
    const std::string damaged = "broken.vmcharacter: zip-damaged: -: error: not a zip archive\n";

    CommandResult result = RunProgram(folder, "--check good.vmcharacter");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    result = RunProgram(folder, "--check good.vmcharacter extra.vmcharacter 2>/dev/null");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, unnamed) << "findings go to standard output";
    EXPECT_EQ(RunProgram(folder, "--check --strict extra.vmcharacter").exitCode, 1);
    result = RunProgram(folder, "--check broken.vmcharacter extra.vmcharacter good.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, damaged + unnamed);

    result = RunProgram(folder, "--check --json broken.vmcharacter extra.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(JsonDocument(result.output), Json::parse(R"({"findings": [
        {"file": "broken.vmcharacter", "rule": "zip-damaged", "severity": "error", "where": "-",
         "message": "not a zip archive"},
        {"file": "extra.vmcharacter", "rule": "entry-unnamed", "severity": "warning",
         "where": "notes.txt", "message": "nothing in the description names it"}],
        "errors": 1, "warnings": 1})"));
    EXPECT_EQ(testing_support::ReadFileBytes(folder.Path() / "broken.vmcharacter"), "no archive");
}

// Build mode checks what it wrote before the package takes its place: here a mask left beside a
// pose from an older, larger picture. An error leaves nothing, not even a temporary file; a
// warning is told, and fails the build only with --strict.
TEST_F(CommandLine, BuildChecksThePackageBeforeItTakesItsPlace) {
    folder.WriteFile(L"art/poses/happy.mask",
                     picture_making::Encode(picture_making::MakeFlat(10, 10, 8), FIF_PNG, 0));
    const std::set<std::string> before = NamesIn(folder.Path());
    CommandResult result = RunProgram(folder, "art/ann.txt out.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "out.vmcharacter: mask-size: happy.mask: error: 10 x 10 pixels, but "
                             "its picture \"happy.png\" has 30 x 20\n" +
                                 unableToSave +
                                 "\"out.vmcharacter\": the package written fails its check\n");
    EXPECT_EQ(NamesIn(folder.Path()), before);

    fs::remove(folder.Path() / "art/poses/happy.mask");
    folder.WriteFile(L"art/twice.txt", "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\n"
                                       "poses/happy.png=Happy\n./poses/happy.png=Again\n");
    const std::string twice = "out.vmcharacter: picture-duplicate: happy (2).png: warning: the "
                              "same bytes as \"happy.png\"\n";
    result = RunProgram(folder, "art/twice.txt out.vmcharacter");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, twice);
    fs::remove(folder.Path() / "out.vmcharacter");
    result = RunProgram(folder, "--strict art/twice.txt out.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, twice + unableToSave +
                                 "\"out.vmcharacter\": the package written fails its check "
                                 "(--strict)\n");
    EXPECT_EQ(NamesIn(folder.Path()), before) << "only the description was added";
}

// --json tells what was written, and is valid JSON.
TEST_F(CommandLine, BuildTellsWhatItWroteAsJson) {
    const CommandResult result =
        RunProgram(folder, "--json art/ann.txt ann.vmcharacter 2>/dev/null");
    ASSERT_EQ(result.exitCode, 0);
    const std::string art = (folder.Path() / "art").string();
    const std::wstring package = folder / L"ann.vmcharacter";
    const auto size = [&](const char* entry) {
        return testing_support::ReadEntry(package, entry).size();
    };
    Json expected = {
        {"package", "ann.vmcharacter"},
        {"size", fs::file_size(folder.Path() / "ann.vmcharacter")},
        {"optimize", false},
        {"entries",
         {{{"name", "avatar.jpg"},
           {"size", size("avatar.jpg")},
           {"source", art + "/avatar.png"},
           {"stored", "re-encoded"},
           {"quality", 75},
           {"reason", "avatar"},
           {"firstFrameOnly", false}},
          {{"name", "happy.png"},
           {"size", size("happy.png")},
           {"source", art + "/poses/happy.png"},
           {"stored", "kept"}},
          {{"name", "description.txt"}, {"size", size("description.txt")}, {"stored", "written"}}}},
        {"findings", Json::array()},
        {"max_size", nullptr}};
    EXPECT_EQ(JsonDocument(result.output), expected);
    folder.WriteFile(L"summary.json", result.output);
    EXPECT_EQ(testing_support::RunCommand("python3 -m json.tool " +
                                          Quoted((folder.Path() / "summary.json").string()) +
                                          " >/dev/null")
                  .exitCode,
              0);
}

// With --max-size the pose pictures are re-encoded at the highest quality that keeps the package
// within it, which standard error and --json tell; a limit out of reach fails, saying how close
// the package came, and writes nothing.
TEST_F(CommandLine, BuildKeepsWithinASizeLimitOrFails) {
    picture_making::Save(picture_making::MakeNoise(400, 300, 24), FIF_PNG,
                         folder / L"art/poses/noise.png");
    folder.WriteFile(L"art/noise.txt",
                     "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\nposes/noise.png=Noise\n");
    CommandResult result = RunProgram(folder, "--optimize art/noise.txt full.vmcharacter");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::uint64_t limit = fs::file_size(folder.Path() / "full.vmcharacter") * 4 / 5;

    result = RunProgram(folder, "--optimize --max-size " + std::to_string(limit) +
                                    " --json art/noise.txt ann.vmcharacter >summary.json");
    ASSERT_EQ(result.exitCode, 0);
    const std::uint64_t size = fs::file_size(folder.Path() / "ann.vmcharacter");
    EXPECT_LE(size, limit);
    const std::string& said = result.output;
    const std::string first = "\"ann.vmcharacter\": " + std::to_string(size) +
                              " bytes, within the limit of " + std::to_string(limit) + " bytes\n";
    ASSERT_TRUE(said.starts_with(first + "\"noise.png\": JPEG quality ")) << said;
    const int quality = std::stoi(said.substr(first.size() + 26));
    EXPECT_EQ(said, first + "\"noise.png\": JPEG quality " + std::to_string(quality) + "\n");
    EXPECT_GE(quality, 30);
    EXPECT_LT(quality, 75);
    const Json summary =
        JsonDocument(testing_support::ReadFileBytes(folder.Path() / "summary.json"));
    EXPECT_EQ(summary["size"], size);
    EXPECT_EQ(Without(summary["entries"][1], {"name", "size"}),
              Json({{"source", (folder.Path() / "art/poses/noise.png").string()},
                    {"stored", "re-encoded"},
                    {"quality", quality},
                    {"reason", "optimize"},
                    {"firstFrameOnly", false}}));
    EXPECT_EQ(summary["max_size"], limit);

    result = RunProgram(folder, "--optimize --max-size 10K art/noise.txt small.vmcharacter");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_TRUE(
        result.output.starts_with(unableToSave + "\"small.vmcharacter\": the package takes "))
        << result.output;
    EXPECT_TRUE(result.output.ends_with(" bytes even with the pictures it re-encodes at JPEG "
                                        "quality 30, more than the limit of 10,240 bytes\n"))
        << result.output;
    EXPECT_FALSE(Exists("small.vmcharacter"));
}

struct RoundTrip {
    const char* label;
    std::string options; // of the first build
    bool transparent;    // the poses' pictures have transparency
    const wchar_t* pose; // its file name
};

class CommandLineUnpacks : public CommandLine, public ::testing::WithParamInterface<RoundTrip> {};

// Unpacked and built again without options, a package comes back byte for byte: kept pictures,
// pictures re-encoded with their masks, and non-ASCII names alike.
TEST_P(CommandLineUnpacks, IntoAFolderThatBuildsTheSamePackage) {
    const std::wstring pose = std::wstring(L"art/") + GetParam().pose;
    testing_support::WritePicture(folder, pose, 60, 40, "png", GetParam().transparent);
    testing_support::WritePicture(folder, L"art/sit.gif", 20, 20, "gif", GetParam().transparent);
    folder.WriteFile(L"art/zoe.txt", "[Character]\nName=Zoë\nAvatar=avatar.png\nKeywords=k\n"
                                     "[Poses]\n" +
                                         characters::ToUtf8(GetParam().pose) +
                                         "=Wavé\nsit.gif=Sit\n");
    ASSERT_EQ(RunProgram(folder, GetParam().options + " art/zoe.txt first.vmcharacter").exitCode,
              0);

    // An empty folder may be there already.
    fs::create_directory(folder.Path() / "zoë");
    CommandResult result =
        RunProgram(folder, "--unpack --json first.vmcharacter zoë 2>&1 >unpacked.json");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(fs::exists(folder.Path() / "zoë/description.txt"));
    EXPECT_EQ(testing_support::RunCommand("python3 -m json.tool " +
                                          Quoted((folder.Path() / "unpacked.json").string()) +
                                          " >/dev/null")
                  .exitCode,
              0);
    const Json unpacked =
        JsonDocument(testing_support::ReadFileBytes(folder.Path() / "unpacked.json"));
    EXPECT_EQ(Without(unpacked, {"files"}),
              Json({{"package", "first.vmcharacter"}, {"folder", "zoë"}}));
    // Every file written, with its size.
    std::size_t written = 0;
    for (fs::recursive_directory_iterator it(folder.Path() / "zoë"), end; it != end; ++it)
        written += fs::is_regular_file(it->path()) ? 1 : 0;
    EXPECT_EQ(unpacked["files"].size(), written);
    for (const Json& file : unpacked["files"])
        EXPECT_EQ(file.at("size"),
                  fs::file_size(folder.Path() / "zoë" / file.at("name").get<std::string>()));
    result = RunProgram(folder, "zoë/description.txt second.vmcharacter");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(testing_support::ReadFileBytes(folder.Path() / "second.vmcharacter"),
              testing_support::ReadFileBytes(folder.Path() / "first.vmcharacter"));
}

INSTANTIATE_TEST_SUITE_P(
    Packages, CommandLineUnpacks,
    ::testing::Values(
        RoundTrip{.label = "Kept", .options = "", .transparent = false, .pose = L"wave.png"},
        RoundTrip{.label = "OptimisedWithMasks",
                  .options = "--optimize",
                  .transparent = true,
                  .pose = L"wave.png"},
        RoundTrip{.label = "Optimised",
                  .options = "--optimize --quality 50",
                  .transparent = false,
                  .pose = L"wave.png"},
        RoundTrip{
            .label = "NonAsciiName", .options = "", .transparent = true, .pose = L"wavé ü.png"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

struct Hostile {
    const char* label;
    std::vector<std::pair<std::wstring, std::string>> entries;
    std::string message;
    bool unpacked; // what is left of it once the hostile part is gone
};

class CommandLineUnpacksHostile : public CommandLine,
                                  public ::testing::WithParamInterface<Hostile> {};

// Entry names are somebody else's: nothing is written outside the folder, and a package that
// tries leaves no folder and no temporary folder behind.
TEST_P(CommandLineUnpacksHostile, WritesNothingOutsideTheFolder) {
    folder.WriteFile(L"secret.png", "mine");
    const ScratchFolder scratch;
    std::vector<std::pair<std::wstring, std::string>> entries = GetParam().entries;
    for (auto& entry : entries) {
        if (entry.second == "avatar")
            entry.second = testing_support::ReadFileBytes(folder.Path() / "art/avatar.png");
    }
    WriteZip(folder / L"hostile.vmcharacter", entries);
    const std::map<std::string, std::string> before = zip_testing::Snapshot(folder.Path());

    const CommandResult result = RunProgram(folder, "--unpack hostile.vmcharacter out");
    EXPECT_EQ(result.output, GetParam().message);
    std::map<std::string, std::string> after = zip_testing::Snapshot(folder.Path());
    if (GetParam().unpacked) {
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(after.erase("out/avatar.png"), 1u);
        EXPECT_EQ(after.erase("out/description.txt"), 1u);
        EXPECT_EQ(after.erase("out"), 1u);
    } else {
        EXPECT_EQ(result.exitCode, 1);
    }
    EXPECT_EQ(after, before);
}

const std::string notAPackage = "This is not a Velmora Character package.\n";
const std::string annNaming = "[Character]\nName=Ann\nAvatar=avatar.png\n[Poses]\n";

INSTANTIATE_TEST_SUITE_P(
    Packages, CommandLineUnpacksHostile,
    ::testing::Values(
        Hostile{.label = "EntryClimbsOut",
                .entries = {{L"avatar.png", "avatar"},
                            {L"../secret.png", "theirs"},
                            {L"description.txt", annNaming}},
                .message = notAPackage +
                           "\"hostile.vmcharacter\": an entry's name leads out of the package\n",
                .unpacked = false},
        Hostile{.label = "EntryAbsolute",
                .entries = {{L"avatar.png", "avatar"},
                            {L"/tmp/velmora-unpack-absolute.png", "theirs"},
                            {L"description.txt", annNaming}},
                .message = notAPackage +
                           "\"hostile.vmcharacter\": an entry's name leads out of the package\n",
                .unpacked = false},
        Hostile{.label = "DescriptionNamesAFileOutside",
                .entries = {{L"avatar.png", "avatar"},
                            {L"description.txt", annNaming + "../secret.png=Mine\n"}},
                .message = "warning: \"secret.png\": No such file or directory; left out\n",
                .unpacked = true}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// A folder with anything in it is refused, whole; so is a package that does not open, and
// neither leaves anything.
TEST_F(CommandLine, UnpackRefusesAFolderInUse) {
    ASSERT_EQ(RunProgram(folder, "art/ann.txt ann.vmcharacter").exitCode, 0);
    const std::map<std::string, std::string> before = zip_testing::Snapshot(folder.Path());
    CommandResult result = RunProgram(folder, "--unpack ann.vmcharacter art");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "Unable to unpack the package.\n\"art\": exists and is not an empty "
                             "folder\n");
    result = RunProgram(folder, "--unpack art/ann.txt out");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, notAPackage + "\"ann.txt\": not a zip archive\n");
    EXPECT_EQ(zip_testing::Snapshot(folder.Path()), before);
}

// The folder's pictures in natural order, the avatar its own, poses described by their names;
// the description is never written over, and builds as it is.
TEST_F(CommandLine, InitDescribesAFolderOfPictures) {
    for (const wchar_t* name :
         {L"zoe/pose10.png", L"zoe/pose2.png", L"zoe/avatar.png", L"zoe/jumping-for-joy.png"})
        testing_support::WritePicture(folder, name, 20, 20);
    CommandResult result = RunProgram(folder, "--init zoe");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "");
    const std::string described = "\xEF\xBB\xBF[Character]\nName=zoe\nAvatar=avatar.png\n[Poses]\n"
                                  "jumping-for-joy.png=Jumping for joy\npose2.png=Pose2\n"
                                  "pose10.png=Pose10\n";
    EXPECT_EQ(testing_support::ReadFileBytes(folder.Path() / "zoe/description.txt"), described);

    result = RunProgram(folder, "--init zoe");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output,
              "Unable to write the description.\n\"description.txt\": File exists\n");
    EXPECT_EQ(testing_support::ReadFileBytes(folder.Path() / "zoe/description.txt"), described);

    // Beside the folder, the names lead into it.
    result = RunProgram(folder, "--init --json zoe zoe.txt 2>/dev/null");
    EXPECT_EQ(result.exitCode, 0);
    const std::string zoe = (folder.Path() / "zoe").string();
    EXPECT_EQ(
        JsonDocument(result.output),
        Json({{"description", "zoe.txt"},
              {"name", "zoe"},
              {"avatar", zoe + "/avatar.png"},
              {"poses",
               {{{"picture", zoe + "/jumping-for-joy.png"}, {"description", "Jumping for joy"}},
                {{"picture", zoe + "/pose2.png"}, {"description", "Pose2"}},
                {{"picture", zoe + "/pose10.png"}, {"description", "Pose10"}}}}}));
    EXPECT_NE(testing_support::ReadFileBytes(folder.Path() / "zoe.txt")
                  .find("Avatar=zoe/avatar.png\n[Poses]\nzoe/jumping-for-joy.png="),
              std::string::npos);
    EXPECT_EQ(RunProgram(folder, "zoe/description.txt zoe.vmcharacter").exitCode, 0);

    // A folder without pictures has nothing to describe.
    fs::create_directory(folder.Path() / "empty");
    result = RunProgram(folder, "--init empty");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "Unable to write the description.\n\"empty\": no pictures in the "
                             "folder\n");
    EXPECT_FALSE(Exists("empty/description.txt"));
}

// ---------------------------------------------------------------------------------------------
// Runs without the wizard that are interrupted or killed on the way

namespace {

// The program at work without a terminal, in `folder` with its temporary folder in `home`, as
// the wizard's processes above; a test stops it where it wants it, and signals or kills it there.
class HeadlessRun {
public:
    HeadlessRun(const ScratchFolder& folder, const ScratchFolder& home,
                std::vector<std::string> arguments) {
        const std::string log = (home.Path() / "stderr").string();
        pid_ = ::fork();
        if (pid_ != 0)
            return;
        if (::chdir(folder.Path().c_str()) != 0 || !std::freopen("/dev/null", "r", stdin) ||
            !std::freopen(log.c_str(), "w", stderr))
            ::_exit(125);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        ::setenv("TMPDIR", (home.Path() / "tmp").c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(build_paths::Program())};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::execv(build_paths::Program(), argv.data());
        ::_exit(127);
    }
    ~HeadlessRun() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    HeadlessRun(const HeadlessRun&) = delete;
    HeadlessRun& operator=(const HeadlessRun&) = delete;

    // Stops the run at a moment `reached` holds, looked at only while the run stands still, so
    // that it is still so once this returns true. False when the run ended first.
    bool StopWhen(const std::function<bool()>& reached) {
        const auto start = std::chrono::steady_clock::now();
        while (!status_ && std::chrono::steady_clock::now() - start < hungAfter) {
            int status = 0;
            if (::kill(pid_, SIGSTOP) != 0 || ::waitpid(pid_, &status, WUNTRACED) != pid_)
                return false;
            if (!WIFSTOPPED(status)) {
                status_ = status;
                return false;
            }
            if (reached())
                return true;
            ::kill(pid_, SIGCONT);
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    // The wait status once the run, stopped or not, has ended after `signal`; nothing when it
    // seemed hung.
    std::optional<int> EndBy(int signal) {
        if (::kill(pid_, signal) != 0 || ::kill(pid_, SIGCONT) != 0)
            return std::nullopt;
        const auto start = std::chrono::steady_clock::now();
        while (!status_ && std::chrono::steady_clock::now() - start < hungAfter) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

    // The exit code once a stopped run has gone on to its end; nothing when it did not exit.
    std::optional<int> Finish() {
        const std::optional<int> status = EndBy(SIGCONT);
        if (!status || !WIFEXITED(*status))
            return std::nullopt;
        return WEXITSTATUS(*status);
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The hidden folders of unpacks beside the folders they write.
std::set<std::string> UnpackingFolders(const ScratchFolder& folder) {
    std::set<std::string> names;
    for (const std::string& name : NamesIn(folder.Path())) {
        if (name.starts_with(".") && name.find(".unpacking.") != std::string::npos)
            names.insert(name);
    }
    return names;
}

// How many unpacks are copying files into their hidden folders: past making the folder, and so
// holding it.
std::size_t UnpacksCopying(const ScratchFolder& folder) {
    std::size_t copying = 0;
    for (const std::string& name : UnpackingFolders(folder)) {
        boost::system::error_code error;
        copying += fs::is_empty(folder.Path() / name, error) || error ? 0 : 1;
    }
    return copying;
}

// A package whose unpack takes long enough to be caught at each of its steps: 64 MiB of a pose
// picture (kept as it is, as none) to unpack into the working folder and copy out of it.
void WriteLargePackage(const ScratchFolder& folder, const std::wstring& name) {
    characters::CZipWriter writer;
    writer.Open(folder / name);
    writer.AddStoredEntry(L"avatar.png",
                          testing_support::ReadFileBytes(folder.Path() / "art/avatar.png"));
    writer.OpenNewFile(L"large.png");
    const std::string zeros(std::size_t{1} << 20, '\0');
    for (int mebibyte = 0; mebibyte < 64; ++mebibyte)
        writer.Write(zeros.data(), static_cast<unsigned>(zeros.size()));
    writer.CloseFile();
    writer.AddStoredEntry(L"description.txt", annNaming + "large.png=Large\n");
    writer.Close();
}

struct Sweeper {
    const char* label;
    std::string arguments;
    bool unpacks; // into a folder beside the folders of the other unpacks
};

class CommandLineSweeps : public CommandLine, public ::testing::WithParamInterface<Sweeper> {};

} // namespace

// Nothing can catch kill -9: an unpack killed while it copies leaves the package it unpacked in
// its working folder and its hidden folder beside the one it was to write. Every run without the
// wizard removes such working folders as it starts, and an unpack such hidden folders beside
// its own; none takes those of an unpack still at work, which goes on to its end.
TEST_P(CommandLineSweeps, WhatAKilledUnpackLeftButNotWhatARunningOneHolds) {
    const ScratchFolder home;
    ASSERT_EQ(RunProgram(folder, "art/ann.txt ann.vmcharacter").exitCode, 0);
    WriteLargePackage(folder, L"large.vmcharacter");
    // Each caught while it copies; the one at work first, since an unpack that starts later
    // sweeps what the killed one left.
    HeadlessRun running(folder, home, {"--unpack", "large.vmcharacter", "running"});
    ASSERT_TRUE(running.StopWhen([&] { return UnpacksCopying(folder) == 1; }))
        << testing_support::ReadFileBytes(home.Path() / "stderr");
    const std::vector<fs::path> held = WorkingFolders(home);
    const std::set<std::string> hiddenHeld = UnpackingFolders(folder);
    ASSERT_EQ(held.size(), 1u);
    {
        HeadlessRun killed(folder, home, {"--unpack", "large.vmcharacter", "killed"});
        ASSERT_TRUE(killed.StopWhen([&] { return UnpacksCopying(folder) == 2; }))
            << "its start took the folders of the one at work";
        const std::optional<int> status = killed.EndBy(SIGKILL);
        ASSERT_TRUE(status && WIFSIGNALED(*status));
    }
    ASSERT_EQ(WorkingFolders(home).size(), 2u) << "a killed process removes nothing";
    const std::set<std::string> hiddenBoth = UnpackingFolders(folder);
    ASSERT_EQ(hiddenBoth.size(), 2u);

    const CommandResult result = RunProgram(folder, GetParam().arguments,
                                            "TMPDIR=" + Quoted((home.Path() / "tmp").string()));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(WorkingFolders(home), held);
    EXPECT_EQ(UnpackingFolders(folder), GetParam().unpacks ? hiddenHeld : hiddenBoth);

    EXPECT_EQ(running.Finish(), 0);
    EXPECT_EQ(fs::file_size(folder.Path() / "running/large.png"), std::uintmax_t{64} << 20);
    EXPECT_TRUE(WorkingFolders(home).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandLineSweeps,
    ::testing::Values(
        Sweeper{.label = "Build", .arguments = "art/ann.txt new.vmcharacter", .unpacks = false},
        Sweeper{.label = "Check", .arguments = "--check ann.vmcharacter", .unpacks = false},
        Sweeper{.label = "Unpack", .arguments = "--unpack ann.vmcharacter ann", .unpacks = true},
        Sweeper{.label = "Init", .arguments = "--init art", .unpacks = false}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

namespace {

struct UnpackInterruption {
    const char* label;
    int signal;
    bool copying; // out of the working folder, rather than into it
};

class CommandLineUnpackInterrupted : public CommandLine,
                                     public ::testing::WithParamInterface<UnpackInterruption> {};

} // namespace

// Ctrl+C or a polite kill during an unpack cancels it: whether it was unpacking the package or
// copying it out, neither its working folder nor its hidden folder stays, and the program ends
// by that signal, so a shell or a script sees it was interrupted.
TEST_P(CommandLineUnpackInterrupted, LeavesNothingAndEndsByTheSignal) {
    const ScratchFolder home;
    WriteLargePackage(folder, L"large.vmcharacter");
    const std::set<std::string> before = NamesIn(folder.Path());
    HeadlessRun run(folder, home, {"--unpack", "large.vmcharacter", "out"});
    ASSERT_TRUE(run.StopWhen([&] {
        return !WorkingFolders(home).empty() &&
               (GetParam().copying ? UnpacksCopying(folder) == 1
                                   : UnpackingFolders(folder).empty());
    }));

    const std::optional<int> status = run.EndBy(GetParam().signal);

    ASSERT_TRUE(status) << "still running";
    ASSERT_TRUE(WIFSIGNALED(*status)) << "ended with status " << *status;
    EXPECT_EQ(WTERMSIG(*status), GetParam().signal);
    EXPECT_TRUE(WorkingFolders(home).empty());
    EXPECT_EQ(NamesIn(folder.Path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, CommandLineUnpackInterrupted,
    ::testing::Values(
        UnpackInterruption{.label = "InterruptWhileOpening", .signal = SIGINT, .copying = false},
        UnpackInterruption{.label = "TerminateWhileOpening", .signal = SIGTERM, .copying = false},
        UnpackInterruption{.label = "InterruptWhileCopying", .signal = SIGINT, .copying = true},
        UnpackInterruption{.label = "TerminateWhileCopying", .signal = SIGTERM, .copying = true}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// ---------------------------------------------------------------------------------------------
// Names in the JSON documents

namespace {

// A name as it can stand on the command line, on disk or in an archive, and the text a JSON
// reader gets back for it: the program takes names as UTF-8, so bytes that are not become U+FFFD.
struct Name {
    const char* label;
    std::string bytes;
    std::string readBack;
    // As an entry's name, where an archive reads it otherwise: a backslash separates there.
    const char* entryReadBack = nullptr;
};

class JsonNames : public CommandLine, public ::testing::WithParamInterface<Name> {
protected:
    // A package that the check warns of for one entry, whose name ends in `bytes` exactly: our
    // writer names entries from text, so a name that is not UTF-8 is written over a placeholder
    // as long as it (and not ASCII, so flagged as UTF-8), in both places the archive keeps it.
    void WritePackageWithEntry(const std::wstring& path, const std::string& bytes) {
        ASSERT_EQ(RunProgram(folder, "art/ann.txt good.vmcharacter").exitCode, 0);
        const std::wstring good = folder / L"good.vmcharacter";
        std::wstring name = characters::FromUtf8(bytes);
        const bool utf8 = characters::IsUtf8(bytes);
        if (!utf8)
            name = std::wstring(bytes.size() / 2, L'\u00E9') + (bytes.size() % 2 ? L"x" : L"");
        WriteZip(path, {{L"avatar.jpg", testing_support::ReadEntry(good, "avatar.jpg")},
                        {L"happy.png", testing_support::ReadEntry(good, "happy.png")},
                        {L"description.txt", testing_support::ReadEntry(good, "description.txt")},
                        {name, "to do"}});
        if (utf8)
            return;
        std::string archive = testing_support::ReadFileBytes(characters::ToPath(path));
        const std::string placeholder = characters::ToUtf8(name);
        ASSERT_EQ(placeholder.size(), bytes.size());
        int replaced = 0;
        for (std::size_t at = archive.find(placeholder); at != std::string::npos;
             at = archive.find(placeholder, at + 1), ++replaced)
            archive.replace(at, placeholder.size(), bytes);
        ASSERT_EQ(replaced, 2) << "the local header and the central directory";
        std::ofstream(characters::ToPath(path).string(), std::ios::binary | std::ios::trunc)
            << archive;
    }
};

} // namespace

// An entry's name inside a package, and the package's path as given, come back as they were.
TEST_P(JsonNames, CheckGivesBackEntriesAndPackages) {
    WritePackageWithEntry(folder / L"extra.vmcharacter", GetParam().bytes + ".txt");
    const CommandResult result =
        RunProgram(folder, "--check --json extra.vmcharacter " +
                               Quoted(GetParam().bytes + ".vmcharacter") + " 2>/dev/null");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(JsonDocument(result.output),
              Json({{"findings",
                     {{{"file", "extra.vmcharacter"},
                       {"rule", "entry-unnamed"},
                       {"severity", "warning"},
                       {"where", (GetParam().entryReadBack ? GetParam().entryReadBack
                                                           : GetParam().readBack) +
                                     std::string(".txt")},
                       {"message", "nothing in the description names it"}},
                      {{"file", GetParam().readBack + ".vmcharacter"},
                       {"rule", "package-unreadable"},
                       {"severity", "error"},
                       {"where", "-"},
                       {"message", "No such file or directory"}}}},
                    {"errors", 1},
                    {"warnings", 1}}));
}

// The description's path as given, and the pictures' file names; a file name that is not UTF-8
// names no picture the program can open, so it is left out (with a warning).
TEST_P(JsonNames, InitGivesBackTheDescriptionAndThePictures) {
    testing_support::WritePicture(folder, L"pictures/avatar.png", 20, 20);
    const fs::path avatar = folder.Path() / "pictures/avatar.png";
    fs::copy_file(avatar, avatar.parent_path() / (GetParam().bytes + ".png"));
    const CommandResult result = RunProgram(
        folder, "--init --json pictures " + Quoted(GetParam().bytes + ".txt") + " 2>/dev/null");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const Json described = JsonDocument(result.output);
    EXPECT_EQ(described["description"], GetParam().readBack + ".txt");
    EXPECT_EQ(described["avatar"], avatar.string());
    Json pictures = Json::array();
    for (const Json& pose : described["poses"])
        pictures.push_back(pose.at("picture"));
    // A name that is not UTF-8, or that a description cannot hold, is left out with a warning.
    if (characters::IsUtf8(GetParam().bytes) &&
        GetParam().bytes.find_first_of("\\\n=") == std::string::npos) {
        EXPECT_EQ(pictures, Json::array({(folder.Path() / "pictures").string() + "/" +
                                         GetParam().readBack + ".png"}));
    } else {
        EXPECT_EQ(pictures, Json::array());
    }
}

// The package and the folder as the command line gives them.
TEST_P(JsonNames, BuildAndUnpackGiveBackTheirPaths) {
    const std::string package = GetParam().bytes + ".vmcharacter";
    CommandResult result =
        RunProgram(folder, "--json art/ann.txt " + Quoted(package) + " 2>/dev/null");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(JsonDocument(result.output)["package"], GetParam().readBack + ".vmcharacter");

    result = RunProgram(folder, "--unpack --json " + Quoted(package) + " " +
                                    Quoted(GetParam().bytes) + " 2>/dev/null");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(
        Without(JsonDocument(result.output), {"files"}),
        Json({{"package", GetParam().readBack + ".vmcharacter"}, {"folder", GetParam().readBack}}));
}

INSTANTIATE_TEST_SUITE_P(
    Names, JsonNames,
    ::testing::Values(
        Name{.label = "Quote", .bytes = "say \"hi\"", .readBack = "say \"hi\""},
        Name{.label = "Backslash", .bytes = "a\\b", .readBack = "a\\b", .entryReadBack = "a/b"},
        Name{.label = "Newline", .bytes = "two\nlines", .readBack = "two\nlines"},
        Name{.label = "Escape", .bytes = "\x1b[31mred", .readBack = "\x1b[31mred"},
        Name{.label = "ControlOne", .bytes = "\x01start", .readBack = "\x01start"},
        Name{.label = "NonAscii",
             .bytes = "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC",
             .readBack = "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC"},
        Name{.label = "NotUtf8", .bytes = "Zo\xEB", .readBack = "Zo\xEF\xBF\xBD"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });

// ---------------------------------------------------------------------------------------------
// Names in the lines people and scripts read

namespace {

// A name as it can stand on the command line, on disk or in an archive, and as every line of the
// program shows it.
struct ShownName {
    const char* label;
    std::string bytes;
    std::string shown;
    // As an entry's name, where our writer turns a backslash into a separator.
    const char* entryShown = nullptr;
    // Whether a description can name it: a line break ends the key, a backslash separates.
    bool describable = true;
};

// Whether the program's output holds a character that a terminal takes for a command or that
// breaks or reorders a line: any control but the line ends, DEL, the C1 controls, the line
// separators and the bidirectional controls, as UTF-8.
bool HoldsControls(const std::string& output) {
    const std::wstring text = characters::FromUtf8(output);
    for (const wchar_t c : text) {
        if ((c < 0x20 && c != L'\n') || (c >= 0x7F && c < 0xA0) || c == 0x061C || c == 0x200E ||
            c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069))
            return true;
    }
    return false;
}

class ShownNames : public CommandLine, public ::testing::WithParamInterface<ShownName> {
protected:
    std::string Shown() const { return GetParam().shown; }
    std::wstring Wide() const { return characters::FromUtf8(GetParam().bytes); }
};

} // namespace

// Every finding is one line whatever the names in it: the package as given, the entry it is
// about and the entry its message names. A name made to look like a finding of another package
// stays inside its own.
TEST_P(ShownNames, KeepEveryFindingOfCheckOnItsLine) {
    ASSERT_EQ(RunProgram(folder, "art/ann.txt good.vmcharacter").exitCode, 0);
    const std::wstring good = folder / L"good.vmcharacter";
    const std::wstring entry = Wide() + L".txt";
    WriteZip(folder / L"twice.vmcharacter",
             {{L"avatar.jpg", testing_support::ReadEntry(good, "avatar.jpg")},
              {L"happy.png", testing_support::ReadEntry(good, "happy.png")},
              {L"description.txt", testing_support::ReadEntry(good, "description.txt")},
              {entry, "first"},
              {entry, "second"}});
    const std::string entryShown =
        (GetParam().entryShown ? GetParam().entryShown : Shown()) + std::string(".txt");

    const CommandResult result = RunProgram(folder, "--check twice.vmcharacter " +
                                                        Quoted(GetParam().bytes + ".vmcharacter"));

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "twice.vmcharacter: entry-duplicate: " + entryShown +
                                 ": error: the same name as an earlier entry, \"" + entryShown +
                                 "\"\n"
                                 "twice.vmcharacter: entry-unnamed: " +
                                 entryShown + ": warning: nothing in the description names it\n" +
                                 Shown() +
                                 ".vmcharacter: package-unreadable: -: error: No such file or "
                                 "directory\n");
    EXPECT_FALSE(HoldsControls(result.output));
}

// Build mode names the pictures it leaves out, the package in the findings of its check, and the
// package against its size limit.
TEST_P(ShownNames, InBuildModesWarningsAndMessages) {
    std::string description = annNaming + "poses/happy.png=Happy\n./poses/happy.png=Again\n";
    std::string warning;
    if (GetParam().describable) {
        folder.WriteFile(L"art/" + Wide() + L".png", "not a picture");
        description += GetParam().bytes + ".png=Odd\n";
        warning = "warning: \"" + Shown() + ".png\": not a picture; left out\n";
    }
    folder.WriteFile(L"art/odd.txt", description);
    const std::string package = GetParam().bytes + ".vmcharacter";

    const CommandResult result = RunProgram(folder, "--max-size 8M art/odd.txt " + Quoted(package));

    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, warning + Shown() +
                                 ".vmcharacter: picture-duplicate: happy (2).png: warning: the "
                                 "same bytes as \"happy.png\"\n\"" +
                                 Shown() + ".vmcharacter\": " +
                                 std::to_string(fs::file_size(folder.Path() / package)) +
                                 " bytes, within the limit of 8388608 bytes\n");
    EXPECT_FALSE(HoldsControls(result.output));
}

// --init names the pictures it leaves out and the folder it cannot describe.
TEST_P(ShownNames, InTheMessagesOfInit) {
    testing_support::WritePicture(folder, L"pictures/avatar.png", 20, 20);
    folder.WriteFile(L"pictures/" + Wide() + L".png", "not a picture");
    CommandResult result = RunProgram(folder, "--init pictures");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "warning: \"" + Shown() + ".png\": not a picture; left out\n");
    EXPECT_FALSE(HoldsControls(result.output));

    fs::create_directory(folder.Path() / GetParam().bytes);
    result = RunProgram(folder, "--init " + Quoted(GetParam().bytes));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output,
              "Unable to write the description.\n\"" + Shown() + "\": no pictures in the folder\n");
    EXPECT_FALSE(HoldsControls(result.output));
}

// --unpack names the package that does not open and the folder in the way.
TEST_P(ShownNames, InTheMessagesOfUnpack) {
    CommandResult result =
        RunProgram(folder, "--unpack " + Quoted(GetParam().bytes + ".vmcharacter") + " out");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output,
              notAPackage + "\"" + Shown() + ".vmcharacter\": No such file or directory\n");
    EXPECT_FALSE(HoldsControls(result.output));

    ASSERT_EQ(RunProgram(folder, "art/ann.txt ann.vmcharacter").exitCode, 0);
    folder.WriteFile(Wide() + L"/in the way.png", "mine");
    result = RunProgram(folder, "--unpack ann.vmcharacter " + Quoted(GetParam().bytes));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "Unable to unpack the package.\n\"" + Shown() +
                                 "\": exists and is not an empty folder\n");
    EXPECT_FALSE(HoldsControls(result.output));
}

INSTANTIATE_TEST_SUITE_P(
    Names, ShownNames,
    ::testing::Values(
        ShownName{.label = "Newline",
                  .bytes = "two\nlines",
                  .shown = "two\\nlines",
                  .describable = false},
        ShownName{.label = "CarriageReturn", .bytes = "over\rwrite", .shown = "over\\rwrite"},
        ShownName{.label = "EscapeSequences",
                  .bytes = "\x1b[31mred\x1b[0m\x1b]0;title\x07",
                  .shown = "\\x1b[31mred\\x1b[0m\\x1b]0;title\\x07"},
        ShownName{.label = "Tab", .bytes = "a\tb", .shown = "a\\tb"},
        ShownName{.label = "Delete", .bytes = "a\x7f", .shown = "a\\x7f"},
        ShownName{.label = "LineSeparator", .bytes = "a\xE2\x80\xA8z", .shown = "a\\u2028z"},
        ShownName{.label = "RightToLeftOverride",
                  .bytes = "invoice\xE2\x80\xAEgnp.exe",
                  .shown = "invoice\\u202egnp.exe"},
        ShownName{.label = "Backslash",
                  .bytes = "two\\nlines",
                  .shown = "two\\\\nlines",
                  .entryShown = "two/nlines",
                  .describable = false},
        ShownName{.label = "NonAscii",
                  .bytes = "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC",
                  .shown = "Zo\xC3\xAB \xE6\x97\xA5\xE6\x9C\xAC"}),
    [](const auto& testInfo) { return std::string(testInfo.param.label); });
