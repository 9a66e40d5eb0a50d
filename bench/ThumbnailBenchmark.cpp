// Measures the poses page becoming current on a character with many large photos: how soon its
// rows are painted, how soon every thumbnail is in (they are made on worker threads), and how
// long the window's thread stops answering meanwhile. The yardstick is libjpeg-turbo's djpeg
// decoding the same files at one-eighth scale, one after the other, about the least any JPEG
// decoder spends on them. Run it through bench/run-thumbnails.sh.

#include "app/CharacterDocument.h"
#include "bench/BenchSupport.h"
#include "bench/StallMeter.h"
#include "wizard/poses/PoseRows.h"
#include "wizard/poses/PosesPage.h"

#include <FreeImage.h>
#include <QApplication>
#include <QColor>
#include <QEventLoop>
#include <QImage>
#include <QRandomGenerator>
#include <QThread>
#include <QTimer>
#include <QUndoStack>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The shared picture-set options, with this benchmark's own default of 100 poses and two extra
// settings.
struct Options : bench::PictureSetOptions {
    Options() { poses = 100; }
    int distinct = 10; // pictures drawn; the others are copies of them
    std::string djpeg = "djpeg";
};

constexpr char usageLine[] = "thumbnail-benchmark [--poses N] [--width W] [--height H] "
                             "[--distinct N] [--repeat N] [--folder DIR] [--keep] [--djpeg PATH]";

// /usr/bin/djpeg replaces the bare default name only when it exists and is executable, and a
// --djpeg flag still overrides it. Each callback returns whether it took the flag. The first one
// sets keep only when the flag is --keep.
Options ParseOptions(int argc, char* argv[]) {
    Options options;
    if (::access("/usr/bin/djpeg", X_OK) == 0)
        options.djpeg = "/usr/bin/djpeg";
    bench::ReadFlags(
        argc, argv, usageLine,
        [&](const std::string& flag) { return flag == "--keep" && (options.keep = true); },
        [&](const std::string& flag, const std::string& value) {
            // Deferred, so a value is parsed as a positive number only for the flag that needs it.
            const auto number = [&] { return bench::PositiveNumber(flag, value, usageLine); };
            // Flags shared with the other picture benchmarks are tried first. Only the rest reach
            // --distinct and --djpeg.
            if (bench::ReadPictureSetFlag(options, flag, value, usageLine))
                return true;
            if (flag == "--distinct")
                options.distinct = number();
            else if (flag == "--djpeg")
                options.djpeg = value;
            else
                return false;
            return true;
        });
    return options;
}

using bench::Clock;
using bench::Since;

// Keeps the fastest of `repeat` rounds, in the units Since returns. With a repeat of zero the work
// never runs and 1e300 comes back.
double Best(int repeat, const std::function<void()>& work) {
    double best = 1e300;
    for (int round = 0; round < repeat; ++round) {
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, Since(start));
    }
    return best;
}

// Photo-like: broad colour gradients with fine grain, so the entropy coder has real work.
void DrawPhoto(const std::string& path, int width, int height, unsigned seed) {
    // The hue is fixed per seed and turns through 120 degrees across the width. Saturation rises
    // from 80 to 230 down the height, and value rises from 90 to 230 across the width plus grain.
    // At x = width/2 the hue is hue+60 and the value is 160 plus grain, clamped to 0..255.
    QImage picture(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    const int hue = static_cast<int>(random.bounded(360));
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            // Grain lies in -12..11.
            const int grain = static_cast<int>(random.bounded(24)) - 12;
            const QColor colour =
                QColor::fromHsv((hue + x * 120 / width) % 360, 80 + y * 150 / height,
                                std::clamp(90 + x * 140 / width + grain, 0, 255));
            line[x] = colour.rgb();
        }
    }
    if (!picture.save(QString::fromStdString(path), "JPEG", 90))
        throw std::runtime_error("cannot write " + path);
}

// Files already in the folder are kept, so a rerun on the same folder draws nothing. Pose i at or
// beyond distinct copies pose i % distinct, which the loop has already made because that index is
// lower. With 10 distinct, pose 23 copies pose3.
std::vector<std::string> MakePictures(const Options& options, const fs::path& folder) {
    std::vector<std::string> paths;
    for (int i = 0; i < options.poses; ++i) {
        const fs::path path = folder / ("pose" + std::to_string(i) + ".jpg");
        paths.push_back(path.string());
        if (fs::exists(path))
            continue;
        if (i < options.distinct)
            DrawPhoto(path.string(), options.width, options.height, static_cast<unsigned>(i + 1));
        else
            fs::copy_file(folder / ("pose" + std::to_string(i % options.distinct) + ".jpg"), path);
    }
    return paths;
}

// argv points into the strings of `arguments` and ends with the null that execv requires. It is
// built before the fork, so the child only execs. A failed exec exits with 127, which the parent
// sees as a nonzero status and throws.
void Run(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork");
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(arguments[0] + " failed");
}

// Decodes at one-eighth scale and throws the pixels away, so only decoding and process start are
// timed.
void RunDjpeg(const std::string& djpeg, const std::string& path) {
    Run({djpeg, "-scale", "1/8", "-outfile", "/dev/null", path});
}

// A character of the pictures at `paths`, as the wizard would hand it to the page.
void GivePoses(CCharacterDocument& document, const std::vector<std::string>& pictures) {
    // Every pose gets the same description. Only the picture path differs.
    for (const std::string& path : pictures)
        document.record.character.poses.push_back(
            characters::CPose{.picture = fs::path(path).wstring(), .description = L"A pose"});
}

// Both times are measured from the moment Activate is called.
struct Load {
    double firstPaint = 0;    // Activate until every row has been painted
    double allThumbnails = 0; // Activate until the last thumbnail is in
    qint64 longestStallMs = 0;
};

// One activation of the page, run from the event loop as the wizard runs it, with the stall
// meter ticking throughout.
Load MeasureLoad(CPosesPage& page) {
    // Runs a nested event loop. It quits only when the 1 ms poll finds no thumbnails pending, so
    // allThumbnails is resolved to about a millisecond. If thumbnails never finish, the loop never
    // returns.
    Load load;
    CStallMeter meter;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    Clock::time_point start;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!page.ThumbnailsPending()) {
            load.allThumbnails = Since(start);
            loop.quit();
        }
    });
    // Queued until loop.exec runs. That way the meter is already ticking, and the setup above is
    // not counted in start.
    QTimer::singleShot(0, [&] {
        start = Clock::now();
        page.Activate();
        // repaint paints at once rather than scheduling a paint, so firstPaint includes painting
        // every row.
        page.repaint();
        load.firstPaint = Since(start);
        poll.start();
    });
    // Started before the loop, so a stall inside Activate itself is caught by the meter's first
    // late tick.
    meter.Start();
    loop.exec();
    meter.Stop();
    poll.stop();
    load.longestStallMs = meter.LongestStallMs();
    return load;
}

} // namespace

int main(int argc, char* argv[]) {
    const Options options = ParseOptions(argc, argv);
    // Defaults to the offscreen platform so the benchmark needs no display. A platform set by the
    // caller is left alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    FreeImage_Initialise(TRUE);
    int code = 0;
    // Without --folder, a temporary folder named by the process id keeps concurrent runs apart. It
    // is removed at the end unless --keep is given.
    const fs::path folder =
        options.folder.empty()
            ? fs::temp_directory_path() / ("thumbnail-benchmark-" + std::to_string(::getpid()))
            : fs::path(options.folder);
    try {
        fs::create_directories(folder);
        // Only min(distinct, poses) pictures are actually drawn, so that is the count printed.
        std::printf("Drawing %d photos of %d x %d (%d distinct) in %s ...\n", options.poses,
                    options.width, options.height, std::min(options.distinct, options.poses),
                    folder.string().c_str());
        std::fflush(stdout);
        const std::vector<std::string> pictures = MakePictures(options, folder);
        std::uintmax_t bytes = 0;
        for (const std::string& path : pictures)
            bytes += fs::file_size(path);
        // Decimal megabytes.
        std::printf("%.1f MB of JPEG\n\n", static_cast<double>(bytes) / 1e6);

        // Warm the page cache, so neither side pays for the disk.
        for (const std::string& path : pictures)
            RunDjpeg(options.djpeg, path);

        // The page cache is already warm from the loop above, so this is the best of `repeat`
        // passes decoding every file.
        const double djpeg = Best(options.repeat, [&] {
            for (const std::string& path : pictures)
                RunDjpeg(options.djpeg, path);
        });

        // What starting a process costs, so that djpeg's own decoding can be told apart.
        const double processes = Best(options.repeat, [&] {
            // One empty process per picture, matching the number of djpeg processes started.
            for (std::size_t i = 0; i < pictures.size(); ++i)
                Run({"/bin/true"});
        });

        CCharacterDocument document;
        GivePoses(document, pictures);
        QUndoStack undoStack;
        CPosesPage page(document, undoStack);
        page.show();
        // Its timings are discarded.
        MeasureLoad(page); // the first activation also lays out the list
        // The last pose must have a non-null thumbnail, otherwise the timings would not cover
        // every picture.
        if (document.record.character.poses.size() != static_cast<std::size_t>(options.poses) ||
            !page.Thumbnail(options.poses - 1) || page.Thumbnail(options.poses - 1)->isNull())
            throw std::runtime_error("the page did not show every pose");
        // Times start high and keep the minimum. The stall starts at zero and keeps the maximum.
        Load best{.firstPaint = 1e300, .allThumbnails = 1e300, .longestStallMs = 0};
        for (int round = 0; round < options.repeat; ++round) {
            const Load load = MeasureLoad(page);
            best.firstPaint = std::min(best.firstPaint, load.firstPaint);
            best.allThumbnails = std::min(best.allThumbnails, load.allThumbnails);
            // The stall is a worst case: the worst round counts.
            best.longestStallMs = std::max(best.longestStallMs, load.longestStallMs);
        }

        const int itemHeight = page.ItemHeight();
        // The same thumbnail work at the page's row height, one after the other on this thread,
        // with no workers or event loop.
        const double thumbnails = Best(options.repeat, [&] {
            for (const std::string& path : pictures)
                MakePoseThumbnail(fs::path(path).wstring(), itemHeight);
        });

        // For example, djpeg at 2.0 s with every thumbnail in at 1.1 s gives 0.55, which meets the
        // 0.60 target.
        const double ratio = best.allThumbnails / djpeg;
        // djpeg's time minus process start-up. It is printed only when positive, since timing
        // noise can make it zero or negative.
        const double decoding = djpeg - processes;
        const auto verdict = [](bool met) { return met ? "met" : "MISSED"; };
        std::printf("Best of %d, %d poses, %d worker threads:\n", options.repeat, options.poses,
                    QThread::idealThreadCount());
        std::printf("  djpeg -scale 1/8, one process per file  %8.3f s\n", djpeg);
        std::printf("  of which starting the processes          %8.3f s\n", processes);
        std::printf("  thumbnails alone, one after the other    %8.3f s  (rows of %d px)\n",
                    thumbnails, itemHeight);
        std::printf("  first paint with every row               %8.3f s  (target at most 0.200): "
                    "%s\n",
                    best.firstPaint, verdict(best.firstPaint <= 0.2));
        std::printf("  every thumbnail in                       %8.3f s  = %.2f x djpeg "
                    "(target at most 0.60): %s\n",
                    best.allThumbnails, ratio, verdict(ratio <= 0.6));
        std::printf("  longest stall of the window's thread     %8lld ms (target at most 100, "
                    "worst round): %s\n",
                    static_cast<long long>(best.longestStallMs),
                    verdict(best.longestStallMs <= 100));
        std::printf("  thumbnails alone against djpeg: %.2f x\n", thumbnails / djpeg);
        if (decoding > 0)
            std::printf("  every thumbnail in against djpeg's decoding alone: %.2f x\n",
                        best.allThumbnails / decoding);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "thumbnail-benchmark: %s\n", error.what());
        code = 1;
    }
    // Only a temporary folder this run chose is removed. A folder passed with --folder is always
    // kept. The error_code overload makes a failed removal silent instead of throwing.
    if (!options.keep && options.folder.empty()) {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    FreeImage_DeInitialise();
    return code;
}
