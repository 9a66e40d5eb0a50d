// Measures the peak memory of a save whose pictures are the costliest the picture gate accepts,
// with one worker (the reference: one such picture decoded at a time) and with more, and how
// long a cancel takes to stop it. Run it through bench/run-memory.sh.
//
// The picture is a run-length BMP of one column at the pixel limit: about a thousand bytes on
// disk that decode to hundreds of megabytes. Every phase runs in a forked child of its own, so
// the peak resident memory wait4 reports is that phase's alone.

#include "app/CharacterDocument.h"
#include "app/PackageSave.h"
#include "bench/BenchSupport.h"
#include "characters/files/Utf8.h"
#include "characters/pictures/MemoryBudget.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Settings read from the command line. The defaults run six poses and three saves, with 1, 2 and
// 16 workers, and then a cancel one second into a save.
struct Options {
    int poses = 6;
    // Every peak is divided by the peak of the first count in the "vs 1" column, so the first
    // count has to be 1 for that heading to hold.
    std::vector<unsigned> workers{1, 2, 16};
    double cancelAfter = 1.0; // seconds into the save
    std::string folder;
};

constexpr char usageLine[] =
    "memory-benchmark [--poses N] [--workers N,N,...] [--cancel-after SECONDS] [--folder DIR]";

// Splits a comma list into counts, each checked by bench::PositiveNumber. "1,16" gives "1" (start
// 0, comma 1) and then "16" (comma clamped from npos to 4), and start 5 ends the loop. A trailing
// comma or an empty list hands an empty piece to the check.
std::vector<unsigned> WorkerCounts(const std::string& flag, const std::string& list) {
    std::vector<unsigned> counts;
    std::size_t start = 0;
    while (start <= list.size()) {
        // find returns npos after the last comma. Clamping it to the length makes the last piece
        // run to the end and sets start one past it, which ends the loop.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        counts.push_back(static_cast<unsigned>(
            bench::PositiveNumber(flag, list.substr(start, comma - start), usageLine)));
        start = comma + 1;
    }
    return counts;
}

Options ParseOptions(int argc, char* argv[]) {
    Options options;
    // The first callback answers false for every flag name it is given, so only the flags with
    // values below are recognised.
    bench::ReadFlags(
        argc, argv, usageLine, [](const std::string&) { return false; },
        [&](const std::string& flag, const std::string& value) {
            // Only --cancel-after skips the positive check. atof gives 0 for text that is not a
            // number, so such a value cancels at once instead of being rejected.
            if (flag == "--poses")
                options.poses = bench::PositiveNumber(flag, value, usageLine);
            else if (flag == "--workers")
                options.workers = WorkerCounts(flag, value);
            else if (flag == "--cancel-after")
                options.cancelAfter = std::atof(value.c_str());
            else if (flag == "--folder")
                options.folder = value;
            else
                return false;
            return true;
        });
    return options;
}

// Little-endian 32-bit value as four bytes. Each cast keeps the low eight bits of the shifted
// value, so 0x01020304 becomes the bytes 04 03 02 01.
std::string Le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
            static_cast<char>(v >> 24)};
}

// One column at the pixel limit, run-length coded: the picture ends at once, so every pixel is
// index 0 of a grey palette.
std::string ColumnBmp() {
    // 256 entries of four bytes each, three equal colour bytes and a zero, 1024 bytes in all.
    std::string palette;
    for (unsigned i = 0; i < 256; ++i)
        palette += std::string(3, static_cast<char>(i)) + '\0';
    // The width is one, so the height alone takes the whole pixel limit.
    const auto height = static_cast<std::uint32_t>(characters::maxPicturePixels);
    // 14 bytes of file header, 40 of info header and the 1024-byte palette put the pixel data at
    // byte 1078. The file size field adds the two bytes of pixel data that follow.
    const std::uint32_t offset = 14 + 40 + static_cast<std::uint32_t>(palette.size());
    return "BM" + Le32(offset + 2) + Le32(0) + Le32(offset) + Le32(40) + Le32(1) + Le32(height) +
           std::string("\1\0\x08\0", 4) + Le32(1) + Le32(2) + Le32(2835) + Le32(2835) + Le32(256) +
           Le32(0) + palette + std::string("\0\1", 2);
}

// One phase's outcome: the wall time from before the fork, the child's peak resident memory as
// wait4 reports it in KiB, and whether the child ended badly.
struct Result {
    double seconds = 0;
    long peakKiB = 0;
    bool failed = false;
};

// Runs `work` in a forked child and reports its wall time and peak resident memory.
Result InChild(const std::function<void()>& work) {
    // Flushed before the fork so text still buffered in the parent is not written a second time by
    // the child.
    std::fflush(nullptr);
    const bench::Clock::time_point start = bench::Clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork");
    // The child leaves with _exit, which runs no destructors or exit handlers and does not flush
    // stdio, hence the flush just before it.
    if (child == 0) {
        int code = 0;
        try {
            work();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "  %s\n", error.what());
            code = 1;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    int status = 0;
    rusage usage{};
    // wait4 fills usage with the resources of this child alone, which is where ru_maxrss comes
    // from.
    if (::wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error("wait");
    // A child killed by a signal counts as failed, as does one that exits non-zero.
    return Result{.seconds = bench::Since(start),
                  .peakKiB = usage.ru_maxrss,
                  .failed = !WIFEXITED(status) || WEXITSTATUS(status) != 0};
}

// Points the avatar and every pose at their own copies of the column picture. It asks for pictures
// to be fitted into 1000 x 1600 with keepOriginal off.
void Fill(CCharacterDocument& document, const fs::path& folder, int poses) {
    characters::CCharacter& character = document.record.character;
    character.name = L"Column";
    character.avatar = characters::FromUtf8((folder / "avatar.bmp").string());
    for (int i = 0; i < poses; ++i)
        character.poses.push_back(
            {characters::FromUtf8((folder / ("pose" + std::to_string(i) + ".bmp")).string()),
             L"Pose " + std::to_wstring(i + 1)});
    document.exportSettings = {.keepOriginal = false,
                               .fitIntoDimensions = true,
                               .maxWidth = 1000,
                               .maxHeight = 1600,
                               .jpegQuality = 75};
}

double MiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

} // namespace

int main(int argc, char* argv[]) {
    const Options options = ParseOptions(argc, argv);
    // The default folder carries the process id, so runs at the same time do not share files. A
    // folder given with --folder is left in place afterwards.
    const fs::path folder =
        options.folder.empty()
            ? fs::temp_directory_path() / ("memory-bench-" + std::to_string(::getpid()))
            : fs::path(options.folder);
    fs::create_directories(folder);
    {
        // The same bytes go to every file. The block ends the string's life before any child is
        // forked.
        const std::string bmp = ColumnBmp();
        std::ofstream(folder / "avatar.bmp", std::ios::binary) << bmp;
        for (int i = 0; i < options.poses; ++i)
            std::ofstream(folder / ("pose" + std::to_string(i) + ".bmp"), std::ios::binary) << bmp;
    }
    const std::wstring package = characters::FromUtf8((folder / "out.vmcharacter").string());
    // The budget is only printed beside the peaks; no target uses it.
    const std::uint64_t budget = characters::CMemoryBudget::Process().Capacity();
    std::printf("%d poses and an avatar, each a 1 x %llu run-length BMP of %zu bytes; "
                "memory budget %.0f MiB\n\n",
                options.poses, static_cast<unsigned long long>(characters::maxPicturePixels),
                ColumnBmp().size(), static_cast<double>(budget) / 1048576.0);

    std::printf("%-28s %10s %12s %10s\n", "phase", "seconds", "peak MiB", "vs 1");
    long reference = 0;
    long highest = 0;
    bool failed = false;
    // Each count gets a fresh child, so no peak carries memory over from an earlier save.
    for (const unsigned workers : options.workers) {
        const Result result = InChild([&] {
            CCharacterDocument document;
            Fill(document, folder, options.poses);
            WritePackage(package, document, {.workers = workers});
        });
        // The first save's peak becomes the divisor for every ratio that follows.
        if (reference == 0)
            reference = result.peakKiB;
        highest = std::max(highest, result.peakKiB);
        // A failed save marks the whole run failed, but the loop still measures the remaining
        // counts.
        failed = failed || result.failed;
        std::printf("%-28s %10.2f %12.0f %9.2fx%s\n",
                    ("save, " + std::to_string(workers) + " workers").c_str(), result.seconds,
                    MiB(result.peakKiB),
                    static_cast<double>(result.peakKiB) / static_cast<double>(reference),
                    result.failed ? "  FAILED" : "");
    }

    // The time from the cancel to the save's return, measured inside the child.
    const unsigned most = *std::max_element(options.workers.begin(), options.workers.end());
    // Packs both ends of the pipe into one int, the read end in the low 16 bits and the write end
    // above. Ends 3 and 4 give 3 | 4 << 16 = 262147. This holds while descriptors stay below
    // 65536. The pipe exists before the fork, so the child inherits the write end.
    const int pipe = [] {
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("pipe");
        return ends[0] | (ends[1] << 16);
    }();
    const int readEnd = pipe & 0xFFFF;
    const int writeEnd = pipe >> 16;
    InChild([&] {
        CCharacterDocument document;
        Fill(document, folder, options.poses);
        characters::CCancelFlag cancel;
        // Stays at the clock's epoch until the canceller thread sets it, just before it cancels.
        std::atomic<bench::Clock::time_point> cancelledAt{};
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::duration<double>(options.cancelAfter));
            cancelledAt = bench::Clock::now();
            cancel.Cancel();
        });
        // Left at -1 when the save returns without being cancelled, as when it finishes before the
        // delay.
        double stopped = -1;
        try {
            WritePackage(package, document, {.cancel = &cancel, .workers = most});
        } catch (const characters::CCancelled&) {
            stopped = bench::Since(cancelledAt.load());
        }
        // Joined before the child leaves, so the child always lasts at least the cancel delay.
        canceller.join();
        if (::write(writeEnd, &stopped, sizeof stopped) != sizeof stopped) {
            // The parent then reads no time and reports none.
        }
    });
    // Read after InChild has reaped the child, so any time the child wrote is already waiting in
    // the pipe.
    double stopped = -1;
    if (::read(readEnd, &stopped, sizeof stopped) != sizeof stopped)
        stopped = -1;
    ::close(readEnd);
    ::close(writeEnd);

    std::printf("\nTargets:\n");
    const auto line = [&](const char* label, double value, double limit, const char* unit) {
        // A negative value, the sign that no time came back, always counts as missed.
        const bool met = value >= 0 && value <= limit;
        failed = failed || !met;
        std::printf("  %-46s %8.2f %-4s (at most %.2f)  %s\n", label, value, unit, limit,
                    met ? "met" : "MISSED");
    };
    // The three limits are a peak of at most 1024 MiB, a highest peak within 1.25 times the first
    // save's peak, and a cancel that stops within one second.
    line("highest peak", MiB(highest), 1024, "MiB");
    line("highest peak / peak with 1 worker",
         static_cast<double>(highest) / static_cast<double>(reference), 1.25, "x");
    line(("cancel, " + std::to_string(most) + " workers").c_str(), stopped, 1.0, "s");
    // Only a folder this run named after its own process id is removed.
    if (options.folder.empty())
        fs::remove_all(folder);
    // Non-zero when any save failed or any target was missed.
    return failed ? 1 : 0;
}
