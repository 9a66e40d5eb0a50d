// Measures how long the window's thread stops answering while the wizard saves a package and
// opens it again: 24 photo-like poses of 4000 x 3000 and an avatar, drawn as the package
// benchmark draws them. A timer that records its own lateness (CStallMeter) runs throughout;
// the target is a longest stall of at most 100 ms. Run it through bench/run-stall.sh.

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "bench/BenchSupport.h"
#include "bench/StallMeter.h"
#include "characters/Utf8.h"
#include "wizard/ControlIds.h"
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

struct Options {
    int poses = 24;
    int width = 4000;
    int height = 3000;
    int avatarSize = 1000;
    int repeat = 3;
    std::string folder; // empty: a fresh folder under the system temporary folder
    bool keep = false;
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
            if (flag == "--poses")
                options.poses = number();
            else if (flag == "--width")
                options.width = number();
            else if (flag == "--height")
                options.height = number();
            else if (flag == "--avatar")
                options.avatarSize = number();
            else if (flag == "--repeat")
                options.repeat = number();
            else if (flag == "--folder")
                options.folder = value;
            else
                return false;
            return true;
        });
    return options;
}

// ---- Pictures, drawn as the package benchmark draws them --------------------------------------

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    std::uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 7;
        state_ ^= state_ << 17;
        return static_cast<std::uint32_t>(state_ >> 16);
    }
    float Uniform() { return static_cast<float>(Next() & 0xFFFFFF) / 16777216.0f; }

private:
    std::uint64_t state_;
};

// Smooth random values on a coarse grid, interpolated: the texture of surfaces and foliage.
class ValueNoise {
public:
    ValueNoise(int width, int height, int cell, float amplitude, Random& random)
        : cell_(cell), columns_(width / cell + 2) {
        values_.resize(static_cast<size_t>(columns_) * (height / cell + 2));
        for (float& v : values_)
            v = (random.Uniform() * 2 - 1) * amplitude;
    }
    float At(int x, int y) const {
        const int cx = x / cell_;
        const int cy = y / cell_;
        const float fx = static_cast<float>(x % cell_) / static_cast<float>(cell_);
        const float fy = static_cast<float>(y % cell_) / static_cast<float>(cell_);
        const float* row0 = &values_[static_cast<size_t>(cy) * columns_ + cx];
        const float* row1 = row0 + columns_;
        const float top = row0[0] + (row0[1] - row0[0]) * fx;
        const float bottom = row1[0] + (row1[1] - row1[0]) * fx;
        return top + (bottom - top) * fy;
    }

private:
    int cell_;
    int columns_;
    std::vector<float> values_;
};

// A picture with what makes photos hard to compress: smooth gradients of light and colour,
// surface texture, and sensor noise in every pixel. With `alpha`, a soft-edged cut-out.
Bitmap MakePhoto(int width, int height, bool alpha, unsigned seed) {
    Random random(seed);
    Bitmap bitmap(FreeImage_Allocate(width, height, alpha ? 32 : 24));
    if (!bitmap)
        throw std::runtime_error("allocate picture");
    // Gradients as sums of separable waves: tables per row and per column keep this fast.
    constexpr int waves = 3;
    std::vector<float> columnWave(static_cast<size_t>(width) * waves * 3);
    std::vector<float> rowWave(static_cast<size_t>(height) * waves * 3);
    for (int channel = 0; channel < 3; ++channel) {
        for (int k = 0; k < waves; ++k) {
            const float fx = (0.5f + random.Uniform() * 3) * 6.2831853f / static_cast<float>(width);
            const float fy =
                (0.5f + random.Uniform() * 3) * 6.2831853f / static_cast<float>(height);
            const float px = random.Uniform() * 6.2831853f;
            const float py = random.Uniform() * 6.2831853f;
            const float amplitude = 18 + random.Uniform() * 30;
            for (int x = 0; x < width; ++x)
                columnWave[(static_cast<size_t>(x) * waves + k) * 3 + channel] =
                    std::sin(fx * static_cast<float>(x) + px) * amplitude;
            for (int y = 0; y < height; ++y)
                rowWave[(static_cast<size_t>(y) * waves + k) * 3 + channel] =
                    std::cos(fy * static_cast<float>(y) + py);
        }
    }
    const float base[3] = {90 + random.Uniform() * 70, 90 + random.Uniform() * 70,
                           90 + random.Uniform() * 70};
    const ValueNoise coarse(width, height, 97, 22, random);
    const ValueNoise fine(width, height, 13, 9, random);
    const ValueNoise detail(width, height, 4, 10, random);
    const float cx = static_cast<float>(width) / 2;
    const float cy = static_cast<float>(height) / 2;
    const unsigned step = alpha ? 4 : 3;
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
        const float* rowW = &rowWave[static_cast<size_t>(y) * waves * 3];
        for (int x = 0; x < width; ++x) {
            const float* colW = &columnWave[static_cast<size_t>(x) * waves * 3];
            const float texture = coarse.At(x, y) + fine.At(x, y) + detail.At(x, y);
            BYTE* pixel = row + static_cast<unsigned>(x) * step;
            const int channels[3] = {FI_RGBA_RED, FI_RGBA_GREEN, FI_RGBA_BLUE};
            for (int c = 0; c < 3; ++c) {
                float v = base[c] + texture;
                for (int k = 0; k < waves; ++k)
                    v += colW[k * 3 + c] * rowW[k * 3 + c];
                // Sensor noise: roughly normal, a few levels wide.
                const std::uint32_t r = random.Next();
                v += (static_cast<float>(r & 0xFF) + static_cast<float>((r >> 8) & 0xFF) - 255) /
                     32.0f;
                pixel[channels[c]] = static_cast<BYTE>(std::clamp(v, 0.0f, 255.0f));
            }
            if (alpha) {
                const float dx = (static_cast<float>(x) - cx) / cx;
                const float dy = (static_cast<float>(y) - cy) / cy;
                const float edge = 1 - (dx * dx + dy * dy);
                pixel[FI_RGBA_ALPHA] = static_cast<BYTE>(std::clamp(edge * 4, 0.0f, 1.0f) * 255);
            }
        }
    }
    return bitmap;
}

void WritePhoto(const fs::path& path, int width, int height, unsigned seed) {
    const bool png = path.extension() == ".png";
    const bool alpha = png && seed % 4 == 0;
    const Bitmap photo = MakePhoto(width, height, alpha, seed);
    if (!FreeImage_Save(png ? FIF_PNG : FIF_JPEG, photo.get(), path.c_str(),
                        png ? PNG_DEFAULT : 92))
        throw std::runtime_error("save " + path.string());
}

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
                        WritePhoto(all[i], options.avatarSize, options.avatarSize, 0);
                    else
                        WritePhoto(all[i], options.width, options.height, static_cast<unsigned>(i));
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
    bool AskYesNo(QWidget*, const std::wstring&, const std::wstring&) override { return true; }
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
    auto* browse = wizard.currentPage()->findChild<QPushButton*>(
        QString::number(control_id::openFile::browse));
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
