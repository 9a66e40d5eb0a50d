// Measures how long the window's thread stops answering while the wizard saves a package and
// opens it again: 24 photo-like poses of 4000 x 3000 and an avatar, drawn as the package
// benchmark draws them. A timer that records its own lateness (CStallMeter) runs throughout;
// the target is a longest stall of at most 100 ms. Run it through bench/run-stall.sh.

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "bench/BenchSupport.h"
#include "bench/PhotoDrawing.h"
#include "bench/StallMeter.h"
#include "characters/files/Utf8.h"
#include "wizard/PageIds.h"
#include "wizard/Wizard.h"

#include <FreeImage.h>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::WritePhoto;

struct Options : bench::PictureSetOptions {
    int avatarSize = 1000;
};

constexpr char usageLine[] = "gui-stall-benchmark [--poses N] [--width W] [--height H] "
                             "[--avatar SIZE] [--repeat N] [--folder DIR] [--keep]";

Options ParseOptions(int argc, char* argv[]) {
    Options options;
    bench::ReadFlags(
        argc, argv, usageLine,
        [&](const std::string& flag) { return flag == "--keep" && (options.keep = true); },
        [&](const std::string& flag, const std::string& value) {
            const auto number = [&] { return bench::PositiveNumber(flag, value, usageLine); };
            if (bench::ReadPictureSetFlag(options, flag, value, usageLine))
                return true;
            if (flag == "--avatar")
                options.avatarSize = number();
            else
                return false;
            return true;
        });
    return options;
}

// ---- Pictures, drawn as the package benchmark draws them --------------------------------------

// Half the poses are camera JPEGs, a quarter plain PNGs, a quarter PNGs with transparency.
// Pictures already there from an earlier run with --folder are used again.
std::vector<fs::path> DrawPictures(const Options& options, const fs::path& folder) {
    std::vector<fs::path> all{folder / "avatar.jpg"};
    for (int i = 0; i < options.poses; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pose-%02d.%s", i + 1, i % 2 == 0 ? "jpg" : "png");
        all.push_back(folder / name);
    }
    std::exception_ptr failure;
    std::vector<std::thread> drawers;
    for (std::size_t first = 0; first < 2; ++first) {
        drawers.emplace_back([&, first] {
            try {
                for (std::size_t i = first; i < all.size(); i += 2) {
                    if (fs::exists(all[i]))
                        continue;
                    if (i == 0)
                        WritePhoto(all[i].string(), options.avatarSize, options.avatarSize, 0);
                    else
                        WritePhoto(all[i].string(), options.width, options.height,
                                   static_cast<unsigned>(i));
                }
            } catch (...) {
                failure = std::current_exception();
            }
        });
    }
    for (std::thread& drawer : drawers)
        drawer.join();
    if (failure)
        std::rethrow_exception(failure);
    return all;
}

// ---- The wizard ---------------------------------------------------------------------------------

// Answers the wizard as a user would: yes to replacing, the package when a file is asked for.
// Any message is a failure of the run, raised once the event loop is left.
class CBenchDialogs : public IDialogs {
public:
    std::wstring file;
    std::wstring shown;

    void ShowError(QWidget*, const std::wstring& text) override { shown = text; }
    void ShowWarnings(QWidget*, const std::wstring& summary,
                      const std::vector<std::wstring>&) override {
        shown = summary;
    }
    bool AskYesNo(QWidget*, const std::wstring&, const std::wstring&, DefaultAnswer) override {
        return true;
    }
    std::wstring BrowseForFile(QWidget*, const FileFilter&) override { return file; }
    std::vector<std::wstring> BrowseForPictures(QWidget*) override { return {}; }
    std::wstring BrowseForFolder(QWidget*, const std::wstring&, const std::wstring&) override {
        return {};
    }
};

struct Stall {
    double seconds = 0;
    qint64 longestMs = 0;
};

// Presses `button` and runs the event loop until the wizard's work is over, with the stall meter
// running from before the press to after the end.
Stall MeasureWork(CWizard& wizard, QAbstractButton* button) {
    CStallMeter meter;
    // The meter only sees the loop: let it settle after the pages were laid out.
    QApplication::processEvents();
    meter.Start();
    const bench::Clock::time_point start = bench::Clock::now();
    QTimer::singleShot(0, button, &QAbstractButton::click);
    while (true) {
        // Sleeps until an event comes, as the application's own loop does (the meter's timer
        // brings one every few milliseconds); the overload with a time limit would spin instead
        // and take a core from the work.
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The click itself starts the work: until it has been delivered, nothing runs.
        if (!wizard.IsWorking() && bench::Since(start) > 0.01)
            break;
    }
    Stall stall{.seconds = bench::Since(start), .longestMs = 0};
    meter.Stop();
    stall.longestMs = meter.LongestStallMs();
    return stall;
}

void ThrowIfShown(CBenchDialogs& dialogs) {
    if (!dialogs.shown.empty())
        throw std::runtime_error("the wizard reported: " + characters::ToUtf8(dialogs.shown));
}

// With `keepOriginal` the pictures go in as they are: a package of about 24 large files, the
// heaviest an open meets.
Stall Save(const std::vector<fs::path>& pictures, const fs::path& folder, bool keepOriginal,
           CBenchDialogs& dialogs) {
    CCharacterDocument document;
    characters::CCharacter& character = document.record.character;
    character.name = L"Benchmark";
    character.avatar = pictures.front().wstring();
    for (std::size_t i = 1; i < pictures.size(); ++i)
        character.poses.push_back({pictures[i].wstring(), L"Pose " + std::to_wstring(i)});
    document.exportSettings = {.keepOriginal = keepOriginal,
                               .fitIntoDimensions = true,
                               .maxWidth = 1000,
                               .maxHeight = 1600,
                               .jpegQuality = 75};
    document.record.destinationFolder = folder.wstring();
    document.record.packageName = L"benchmark";
    CWizard wizard(document);
    wizard.setStartId(page_id::save);
    wizard.show();
    const Stall stall = MeasureWork(wizard, wizard.button(QWizard::CommitButton));
    ThrowIfShown(dialogs);
    if (wizard.currentId() != page_id::finish)
        throw std::runtime_error("the save did not finish");
    return stall;
}

Stall Open(const fs::path& package, const fs::path& workingFolder, CBenchDialogs& dialogs) {
    fs::create_directories(workingFolder);
    CCharacterDocument document;
    document.workingFolder = workingFolder.wstring();
    dialogs.file = package.wstring();
    CWizard wizard(document);
    wizard.setStartId(page_id::openPackage);
    wizard.show();
    auto* browse = wizard.currentPage()->findChild<QPushButton*>(QStringLiteral("browsePackage"));
    const Stall stall = MeasureWork(wizard, browse);
    ThrowIfShown(dialogs);
    if (document.record.packagePath != package.wstring())
        throw std::runtime_error("the package did not open");
    return stall;
}

void Print(const char* phase, const std::vector<Stall>& runs) {
    qint64 worst = 0;
    double fastest = runs.front().seconds;
    for (const Stall& run : runs) {
        worst = std::max(worst, run.longestMs);
        fastest = std::min(fastest, run.seconds);
    }
    std::printf("%-6s longest stall %4lld ms (worst of %zu runs)   fastest run %6.2f s   %s\n",
                phase, static_cast<long long>(worst), runs.size(), fastest,
                worst <= 100 ? "meets <= 100 ms" : "MISSES <= 100 ms");
}

} // namespace

int main(int argc, char* argv[]) {
    const Options options = ParseOptions(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    FreeImage_Initialise(TRUE);
    CBenchDialogs dialogs;
    SetDialogs(&dialogs);

    const bool ownFolder = options.folder.empty();
    const fs::path folder =
        ownFolder ? fs::temp_directory_path() /
                        ("velmora-stall-" + std::to_string(QCoreApplication::applicationPid()))
                  : fs::path(options.folder);
    int status = 0;
    try {
        fs::create_directories(folder / "pictures");
        std::printf("drawing %d poses of %d x %d and an avatar of %d...\n", options.poses,
                    options.width, options.height, options.avatarSize);
        std::fflush(stdout);
        const std::vector<fs::path> pictures = DrawPictures(options, folder / "pictures");

        for (const bool keepOriginal : {false, true}) {
            std::vector<Stall> saves;
            std::vector<Stall> opens;
            for (int run = 0; run < options.repeat; ++run) {
                saves.push_back(Save(pictures, folder, keepOriginal, dialogs));
                const fs::path unpacked = folder / ("open-" + std::to_string(run));
                opens.push_back(Open(folder / "benchmark.vmcharacter", unpacked, dialogs));
                fs::remove_all(unpacked);
            }
            std::printf("pictures %s:\n", keepOriginal ? "kept as they are" : "optimised");
            Print("save", saves);
            Print("open", opens);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gui-stall-benchmark: %s\n", error.what());
        status = 1;
    }
    SetDialogs(nullptr);
    if (!options.keep) {
        std::error_code ignored; // best effort: a temporary folder left behind harms nothing
        if (ownFolder)
            fs::remove_all(folder, ignored);
        else
            fs::remove(folder / "benchmark.vmcharacter", ignored);
    }
    FreeImage_DeInitialise();
    return status;
}
