// Measures writing and opening packages against the floor of an optimised save (save-floor: the
// same work with the same libraries on one thread) and against the tools a user would otherwise
// reach for (ImageMagick's convert, libvips' vipsthumbnail, Info-ZIP's zip and unzip), and prints
// how the ratios compare with the targets. With --compare, another build of the program saves
// the same pictures in build mode beside this build's, in the same rounds. Run it through
// bench/run.sh.
//
// Every phase runs in its own forked child, so the peak resident memory that wait4 reports
// belongs to that phase alone. A forked or exec'd child starts with the parent's resident pages
// counted, so the parent never holds a picture itself; the baseline line shows what is left.

#include "app/CharacterDocument.h"
#include "app/PackageOpen.h"
#include "app/PackageSave.h"
#include "bench/BenchSupport.h"
#include "bench/PhotoDrawing.h"
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "characters/work/InOrder.h"

#include <FreeImage.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using bench::Bitmap;
using bench::WritePhoto;

// The shared picture-set settings supply the poses, their size, the rounds, the folder and keep.
// These fields add the avatar, the export box and quality, the programs to run, the worker count
// and the large files.
struct Options : bench::PictureSetOptions {
    // Side of the square avatar, in pixels.
    int avatarSize = 1000;
    int jpegQuality = 75;
    int maxWidth = 1000;
    int maxHeight = 1600;
    std::string convert;
    std::string vipsthumbnail;
    std::string floor;    // the save-floor program
    std::string program;  // this build's program, for build mode beside --compare
    std::string compare;  // another build's program; empty: no comparison
    unsigned workers = 0; // as WorkControl: 0 is one per core
    int largeMiB = 100;   // the size of each of the two large files kept; 0: none
};

constexpr char usageLine[] =
    "package-benchmark [--poses N] [--width W] [--height H] [--avatar SIZE] "
    "[--repeat N] [--folder DIR] [--keep] [--convert PATH] [--vipsthumbnail PATH] [--workers N] "
    "[--floor PATH] [--program PATH] [--compare PATH] [--large MIB]";

// The directory of this program, where the build puts save-floor too.
std::string OwnDirectory() {
    // Filled by read_symlink on failure, in place of an exception.
    std::error_code error;
    // /proc/self/exe links to the running program. When it cannot be read, the current directory
    // is used.
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

Options ParseOptions(int argc, char* argv[]) {
    Options options;
    // The Debian package installs convert here; naming it keeps any other convert on PATH out
    // of the measurement.
    options.convert = ::access("/usr/bin/convert", X_OK) == 0 ? "/usr/bin/convert" : "convert";
    // Same choice as for convert: the fixed path when it is executable, otherwise the bare name,
    // which execvp looks up on PATH.
    options.vipsthumbnail =
        ::access("/usr/bin/vipsthumbnail", X_OK) == 0 ? "/usr/bin/vipsthumbnail" : "vipsthumbnail";
    // Taken from beside this program unless --floor names another.
    options.floor = OwnDirectory() + "/save-floor";
    // The first callback takes the one flag without a value. The && sets keep only when the name
    // is --keep, and returns true in that case.
    bench::ReadFlags(
        argc, argv, usageLine,
        [&](const std::string& flag) { return flag == "--keep" && (options.keep = true); },
        [&](const std::string& flag, const std::string& value) {
            // A lambda, so only the flags that need a number go through the positive check.
            const auto number = [&] { return bench::PositiveNumber(flag, value, usageLine); };
            // Flags shared with the other benchmarks are tried first.
            if (bench::ReadPictureSetFlag(options, flag, value, usageLine))
                return true;
            // --large 0 is caught before the positive check so it can turn the large files off;
            // any other value must pass the check.
            if (flag == "--avatar")
                options.avatarSize = number();
            else if (flag == "--convert")
                options.convert = value;
            else if (flag == "--vipsthumbnail")
                options.vipsthumbnail = value;
            else if (flag == "--workers")
                options.workers = static_cast<unsigned>(number());
            else if (flag == "--floor")
                options.floor = value;
            else if (flag == "--program")
                options.program = value;
            else if (flag == "--compare")
                options.compare = value;
            else if (flag == "--large")
                options.largeMiB = value == "0" ? 0 : number();
            else
                return false;
            return true;
        });
    // With --compare, the other build's build mode runs beside this build's, so both programs must
    // be named.
    if (!options.compare.empty() && options.program.empty())
        bench::FailUsage("--compare needs --program, this build's program", usageLine);
    return options;
}

// ---- Measuring ------------------------------------------------------------------------------

struct Measurement {
    // Wall time. For Commands it spans every command in the list.
    double seconds = 0;
    // User plus system time of every child reaped into this measurement, summed.
    double cpuSeconds = 0;
    // Highest resident peak of those children, in KiB. It is a maximum, not a sum, because they
    // run one after another.
    long peakKiB = 0;
};

// Turns a timeval into seconds, so {2, 500000} becomes 2.5.
double Seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

using bench::Clock;
using bench::Since;

// Waits for the child and adds its time and peak memory; throws when it failed.
void Reap(pid_t child, const std::string& what, Measurement& into) {
    int status = 0;
    rusage usage{};
    // wait4 reports the resources of this child alone.
    if (::wait4(child, &status, 0, &usage) != child)
        throw std::runtime_error("wait for " + what);
    // Throwing here aborts the whole run. The exception reaches main, which prints it and returns
    // 1.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(what + " failed");
    into.cpuSeconds += Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    into.peakKiB = std::max(into.peakKiB, usage.ru_maxrss);
}

// Runs `work` in a forked child; the child leaves with _exit, so nothing it leaves behind (an
// unpacked working folder, say) is cleaned up on the clock.
Measurement InChild(const std::string& what, const std::function<void()>& work) {
    // Flushed so buffered output is not written twice, once by each process.
    std::fflush(nullptr);
    Measurement result;
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork");
    if (child == 0) {
        int code = 0;
        try {
            work();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s: %s\n", what.c_str(), error.what());
            code = 1;
        }
        std::fflush(nullptr);
        ::_exit(code);
    }
    // Reaped before the clock is read, so the wall time covers the fork, the work, the exit and
    // the wait.
    Reap(child, what, result);
    result.seconds = Since(start);
    return result;
}

// Runs a program without a shell; its standard output is discarded.
void RunCommand(const std::vector<std::string>& arguments, Measurement& into) {
    // Pointers into the caller's strings, which live until exec replaces the child. execvp takes
    // char* rather than const char*, hence the cast.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // execvp needs the list to end with a null pointer.
    argv.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        throw std::runtime_error("fork");
    if (child == 0) {
        // Only standard output goes to /dev/null, so error messages still reach the terminal. An
        // exit of 126 or 127 makes Reap report the command as failed.
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            ::_exit(126);
        ::execvp(argv[0], argv.data());
        // Reached only when execvp fails, as when the program is not on PATH.
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        ::_exit(127);
    }
    Reap(child, arguments[0], into);
}

// Runs the commands in turn. The first failure throws and skips the rest.
Measurement Commands(const std::vector<std::vector<std::string>>& commands) {
    Measurement result;
    const Clock::time_point start = Clock::now();
    for (const auto& command : commands)
        RunCommand(command, result);
    result.seconds = Since(start);
    return result;
}

// The best time of several runs, and the highest peak of them all.
struct Phase {
    explicit Phase(std::string name) : label(std::move(name)) {}

    std::string label;
    Measurement best;
    // False until the first run arrives, so that run is taken whatever its time.
    bool measured = false;

    // Keeps the fastest run's wall and CPU time but the highest peak of all runs. (2.0 s, 300 MiB)
    // followed by (1.8 s, 250 MiB) leaves 1.8 s with 300 MiB.
    void Add(const Measurement& m) {
        // Taken before best is replaced; otherwise a faster run's lower peak would overwrite the
        // higher one.
        const long peak = std::max(best.peakKiB, m.peakKiB);
        if (!measured || m.seconds < best.seconds)
            best = m;
        best.peakKiB = peak;
        measured = true;
    }
};

// ---- Pictures -------------------------------------------------------------------------------

struct Pictures {
    // Full paths. All puts the avatar first, and later code treats index 0 as the avatar.
    std::string avatar;
    std::vector<std::string> poses;

    std::vector<std::string> All() const {
        std::vector<std::string> all{avatar};
        all.insert(all.end(), poses.begin(), poses.end());
        return all;
    }
};

// Half the poses are camera JPEGs, a quarter plain PNGs, a quarter PNGs with transparency.
Pictures PlanPictures(const Options& options, const fs::path& folder) {
    // Even indices get .jpg and odd ones .png, numbered from 01, so six poses give pose-01.jpg,
    // pose-02.png and so on up to pose-06.png. The avatar is always avatar.jpg.
    Pictures pictures;
    pictures.avatar = (folder / "avatar.jpg").string();
    for (int i = 0; i < options.poses; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "pose-%02d.%s", i + 1, i % 2 == 0 ? "jpg" : "png");
        pictures.poses.push_back((folder / name).string());
    }
    return pictures;
}

// Both cores draw and encode: this part is set-up, not measured.
void GeneratePictures(const Options& options, const Pictures& pictures) {
    // Index 0 is the avatar and the rest are the poses in order.
    const std::vector<std::string> all = pictures.All();
    std::vector<pid_t> workers;
    // Two children split the list by parity. Worker 0 draws indices 0, 2, 4 and on, which includes
    // the avatar; worker 1 draws 1, 3, 5 and on.
    for (unsigned worker = 0; worker < 2; ++worker) {
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            try {
                for (size_t i = worker; i < all.size(); i += 2) {
                    // The avatar is square at avatarSize. Every pose gets the pose size and its
                    // own index as the last argument.
                    if (i == 0)
                        WritePhoto(all[i], options.avatarSize, options.avatarSize, 0);
                    else
                        WritePhoto(all[i], options.width, options.height, static_cast<unsigned>(i));
                }
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
                ::_exit(1);
            }
            ::_exit(0);
        }
        workers.push_back(child);
    }
    // The children's time and memory are not wanted, but Reap still throws if either child failed.
    Measurement ignored;
    for (const pid_t child : workers)
        Reap(child, "generating pictures", ignored);
}

// Two files of about `mib` MiB each, kept as they are: a photo as an uncompressed BMP, which
// deflate shrinks by several percent, and noise, which it cannot shrink and which is stored.
std::vector<std::string> WriteLargeFiles(const fs::path& folder, int mib) {
    // Three bytes a pixel, so the side is the square root of the size over three. 100 MiB gives a
    // side of 5912, and 5912 × 5912 × 3 = 104,855,232 bytes, just under 100 MiB before row
    // padding.
    const int side = static_cast<int>(std::sqrt(static_cast<double>(mib) * 1048576.0 / 3.0));
    const std::string photo = (folder / "large-photo.bmp").string();
    const std::string noise = (folder / "large-noise.bmp").string();
    {
        // Scoped so the photo's bitmap is freed before the noise bitmap is allocated, and the two
        // never take memory at once.
        const Bitmap bitmap = bench::MakePhoto(side, side, false, 7);
        if (!FreeImage_Save(FIF_BMP, bitmap.get(), photo.c_str(), BMP_DEFAULT))
            throw std::runtime_error("save " + photo);
    }
    Bitmap bitmap(FreeImage_Allocate(side, side, 24));
    if (!bitmap)
        throw std::runtime_error("allocate picture");
    // A fixed seed, so every run writes the same noise.
    std::uint32_t state = 2463534242u;
    for (int y = 0; y < side; ++y) {
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), y);
        // FreeImage_GetLine gives the row's width in bytes, so every colour byte of every pixel is
        // filled.
        for (unsigned x = 0; x < FreeImage_GetLine(bitmap.get()); ++x) {
            // Xorshift steps of 13, 17 and 5. The top byte of the state becomes each byte of the
            // row.
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            row[x] = static_cast<BYTE>(state >> 24);
        }
    }
    if (!FreeImage_Save(FIF_BMP, bitmap.get(), noise.c_str(), BMP_DEFAULT))
        throw std::runtime_error("save " + noise);
    // Photo first, then noise. The caller appends both to the poses.
    return {photo, noise};
}

// ---- The phases -----------------------------------------------------------------------------

std::wstring Wide(const std::string& path) {
    return characters::FromUtf8(path);
}

// Builds a document from the pictures and saves it with the given worker count. keepOriginal
// chooses between the two writes measured, keep-original and optimised, while the box and quality
// come from the options.
void Write(const Pictures& pictures, const std::string& package, bool keepOriginal,
           const Options& options, unsigned workers) {
    CCharacterDocument document;
    characters::CCharacter& character = document.record.character;
    character.name = L"Benchmark";
    character.avatar = Wide(pictures.avatar);
    for (size_t i = 0; i < pictures.poses.size(); ++i)
        character.poses.push_back({Wide(pictures.poses[i]), L"Pose " + std::to_wstring(i + 1)});
    document.exportSettings = {.keepOriginal = keepOriginal,
                               .fitIntoDimensions = true,
                               .maxWidth = options.maxWidth,
                               .maxHeight = options.maxHeight,
                               .jpegQuality = options.jpegQuality};
    WritePackage(Wide(package), document, {.workers = workers});
}

void Open(const std::string& package, const std::string& workingFolder) {
    // Created first, so the folder exists before the package is unpacked into it.
    fs::create_directories(workingFolder);
    // The document unpacks here rather than in a folder of its own choosing, so the unpacked
    // files can be removed after the clock has stopped.
    auto* document = new CCharacterDocument; // never destroyed: the child ends with _exit
    document->workingFolder = Wide(workingFolder);
    LoadPackageContents(Wide(package), *document);
}

// The description file build mode reads: the avatar and the poses, by their file names.
std::string WriteDescription(const Pictures& pictures, const fs::path& folder) {
    // Written beside the pictures because it names them by file name only. The large files are not
    // listed, so build mode never sees them.
    const fs::path path = folder / "character.txt";
    std::FILE* file = std::fopen(path.string().c_str(), "w");
    if (file == nullptr)
        throw std::runtime_error("write " + path.string());
    // Name and avatar go under [Character], then one "file=Pose N" line per pose under [Poses],
    // numbered from 1.
    std::fprintf(file, "[Character]\nName=Benchmark\nAvatar=%s\n[Poses]\n",
                 fs::path(pictures.avatar).filename().string().c_str());
    for (size_t i = 0; i < pictures.poses.size(); ++i)
        std::fprintf(file, "%s=Pose %zu\n", fs::path(pictures.poses[i]).filename().string().c_str(),
                     i + 1);
    // A failing fclose may mean buffered text never reached the file, so it counts as a failed
    // write.
    if (std::fclose(file) != 0)
        throw std::runtime_error("write " + path.string());
    return path.string();
}

// The program in build mode, re-encoding as the optimised write does.
std::vector<std::string> BuildModeCommand(const std::string& program, const Options& options,
                                          const std::string& description,
                                          const std::string& package) {
    // The box is written as WxH, which is "1000x1600" by default.
    return {program,     "--optimize",
            "--fit",     std::to_string(options.maxWidth) + "x" + std::to_string(options.maxHeight),
            "--quality", std::to_string(options.jpegQuality),
            description, package};
}

// The program in build mode, keeping the pictures as they are.
std::vector<std::string> KeepingBuildModeCommand(const std::string& program,
                                                 const std::string& description,
                                                 const std::string& package) {
    return {program, description, package};
}

std::vector<std::string> FloorCommand(const Options& options, const Pictures& pictures,
                                      const std::string& package) {
    // The avatar follows its own flag and the poses follow the package, so the command ends with
    // every pose path.
    std::vector<std::string> command{options.floor,
                                     "--fit",
                                     std::to_string(options.maxWidth) + "x" +
                                         std::to_string(options.maxHeight),
                                     "--quality",
                                     std::to_string(options.jpegQuality),
                                     "--avatar",
                                     pictures.avatar,
                                     package};
    command.insert(command.end(), pictures.poses.begin(), pictures.poses.end());
    return command;
}

std::vector<std::string> ConvertCommand(const Options& options, const std::string& from,
                                        const std::string& to, int maxWidth, int maxHeight) {
    // The ">" ending the geometry shrinks only pictures larger than the box and leaves smaller
    // ones at their size. Resizing uses the box filter.
    return {options.convert,
            from,
            "-filter",
            "box",
            "-resize",
            std::to_string(maxWidth) + "x" + std::to_string(maxHeight) + ">",
            "-quality",
            std::to_string(options.jpegQuality),
            to};
}

// libvips' thumbnailer at the same box and quality, with the same JPEG choices as the package
// writer (no chroma subsampling, optimised Huffman tables, no metadata), so it does the same work.
std::vector<std::string> VipsCommand(const Options& options, const std::string& from,
                                     const std::string& to, int maxWidth, int maxHeight) {
    // The same ">" suffix shrinks only larger pictures. The save options ride in brackets after
    // the output name.
    return {options.vipsthumbnail,
            from,
            "--size",
            std::to_string(maxWidth) + "x" + std::to_string(maxHeight) + ">",
            "-o",
            to + "[Q=" + std::to_string(options.jpegQuality) +
                ",optimize-coding,subsample-mode=off,strip]"};
}

std::vector<std::string> ZipCommand(const std::string& archive,
                                    const std::vector<std::string>& files,
                                    const char* level = "-9") {
    // -j stores each file under its own name without its folder, and -q silences zip. Level -9
    // compresses hardest, while -0 only stores.
    std::vector<std::string> command{"zip", level, "-q", "-j", archive};
    command.insert(command.end(), files.begin(), files.end());
    return command;
}

// ---- Report ---------------------------------------------------------------------------------

double MiB(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

void PrintPhase(const Phase& phase) {
    // Best wall time, that run's CPU time, and the highest peak in MiB.
    std::printf("  %-48s %9.2f %9.2f %10.1f\n", phase.label.c_str(), phase.best.seconds,
                phase.best.cpuSeconds, MiB(phase.best.peakKiB));
}

// One ratio or peak, checked against its limit in the report.
struct Target {
    std::string label;
    double value;
    double limit;
    bool strict; // value must stay below the limit, not merely reach it
    const char* unit;
};

void PrintTarget(const Target& t) {
    // Strict targets must stay below the limit; the others may equal it.
    const bool met = t.strict ? t.value < t.limit : t.value <= t.limit;
    std::printf("  %-48s %9.3f %2s %7.2f %-4s %s\n", t.label.c_str(), t.value,
                t.strict ? "<" : "<=", t.limit, t.unit, met ? "met" : "MISSED");
}

// fs::file_size throws when a file is missing, which aborts the run.
std::uintmax_t TotalSize(const std::vector<std::string>& files) {
    std::uintmax_t total = 0;
    for (const std::string& file : files)
        total += fs::file_size(file);
    return total;
}

// Generates the pictures once, then runs every phase in the same order each round for
// options.repeat rounds. Finally it prints the phases and checks the ratios against their targets.
int Run(const Options& options) {
    // --folder names the root. Without it, mkdtemp makes a new folder, and ownRoot records that it
    // may be removed at the end.
    fs::path root = options.folder;
    const bool ownRoot = root.empty();
    if (ownRoot) {
        // mkdtemp replaces the XXXXXX in place, so pattern must be writable, and afterwards it
        // holds the new folder's name.
        std::string pattern = (fs::temp_directory_path() / "velmora-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("create a temporary folder");
        root = pattern;
    }
    const fs::path source = root / "pictures";
    fs::create_directories(source);
    const Pictures pictures = PlanPictures(options, source);
    const std::vector<std::string> all = pictures.All();

    std::printf("Generating %d poses of %d x %d and a %d x %d avatar in %s ...\n", options.poses,
                options.width, options.height, options.avatarSize, options.avatarSize,
                root.string().c_str());
    const Clock::time_point generation = Clock::now();
    GeneratePictures(options, pictures);
    std::printf("  done in %.1f s; %.1f MiB of picture files\n", Since(generation),
                static_cast<double>(TotalSize(all)) / 1048576.0);
    // A copy with the two large files appended as extra poses. Only the large-file write uses it;
    // every other phase works on pictures.
    Pictures withLarge = pictures;
    if (options.largeMiB > 0) {
        std::printf("Writing two files of %d MiB to keep beside them ...\n", options.largeMiB);
        for (const std::string& file : WriteLargeFiles(source, options.largeMiB))
            withLarge.poses.push_back(file);
    }

    // Written from pictures, so the large files stay out of build mode.
    const std::string description = WriteDescription(pictures, source);
    const std::string optimised = (root / "optimised.vmcharacter").string();
    const std::string kept = (root / "kept.vmcharacter").string();
    const fs::path scratch = root / "scratch";
    // Empties scratch between phases. Otherwise zip would add to an archive left from an earlier
    // round, unzip would find files already there, and leftovers would change what the next phase
    // finds on disk.
    const auto fresh = [&] {
        fs::remove_all(scratch);
        fs::create_directories(scratch);
    };

    // Each Phase gathers its runs across all rounds. The ones that run only in round 1, or only
    // with --compare or --large, stay unmeasured otherwise and are then left out of the report.
    Phase baseline{"baseline: a forked child doing nothing"};
    Phase writeOptimised{"write, optimised (1000 x 1600, q75)"};
    Phase writeKept{"write, keep original"};
    Phase openKept{"open the keep-original package"};
    Phase openOptimised{"open the optimised package"};
    Phase writeKeptMany{"write, keep original, 16 workers (round 1)"};
    Phase writeKeptLarge{"  the same and two large files (round 1)"};
    Phase buildMode{"write, optimised, build mode: this build"};
    Phase buildModeCompared{"write, optimised, build mode: --compare"};
    Phase keptBuildMode{"write, keep original, build mode: this build"};
    Phase keptBuildModeCompared{"write, keep original, build mode: --compare"};
    Phase floorSave{"floor: save-floor, one thread"};
    Phase convertZip{"reference: convert each picture + zip -9"};
    Phase vipsZip{"reference: vipsthumbnail each picture + zip -9"};
    Phase zipOriginals{"reference: zip -9 of the original files"};
    Phase storeOriginals{"reference: zip -0 of the original files"};
    Phase unzipKept{"reference: unzip the keep-original package"};
    Phase unzipOptimised{"reference: unzip the optimised package"};
    Phase convertOne{"ImageMagick: convert one largest picture"};

    // ImageMagick's own peak is taken on the picture with the most pixels, the largest file
    // among those.
    const auto pixels = [&](const std::string& path) {
        return path == pictures.avatar
                   ? static_cast<double>(options.avatarSize) * options.avatarSize
                   : static_cast<double>(options.width) * options.height;
    };
    // Ties on pixels go to the larger file, so among poses of equal size the one biggest on disk
    // wins.
    std::string largest = pictures.avatar;
    for (const std::string& pose : pictures.poses)
        if (pixels(pose) > pixels(largest) ||
            (pixels(pose) == pixels(largest) && fs::file_size(pose) > fs::file_size(largest)))
            largest = pose;

    // Rounds rather than one phase at a time, so a slow spell of the shared machine does not
    // land on a single phase.
    for (int round = 1; round <= options.repeat; ++round) {
        std::printf("Round %d of %d ...\n", round, options.repeat);
        baseline.Add(InChild("baseline", [] {}));

        // Removed first so each write creates its package instead of meeting the one from the last
        // round.
        fs::remove(optimised);
        writeOptimised.Add(InChild("write optimised", [&] {
            Write(pictures, optimised, false, options, options.workers);
        }));
        fs::remove(kept);
        writeKept.Add(
            InChild("write kept", [&] { Write(pictures, kept, true, options, options.workers); }));
        // Only in round 1, so these peaks come from a single run each.
        if (round == 1) {
            // For its peak memory: many workers must not hold many files.
            fs::remove(kept);
            // Uses 16 workers whatever --workers says. Its limit below allows for the workers
            // beyond the resolved count.
            writeKeptMany.Add(InChild("write kept, 16 workers",
                                      [&] { Write(pictures, kept, true, options, 16); }));
            if (options.largeMiB > 0) {
                // The same with files far larger than any buffer: the peak must not follow them.
                fresh();
                // Written inside scratch, so the fresh() after it removes the large package before
                // the phases that follow.
                const std::string package = (scratch / "large.vmcharacter").string();
                writeKeptLarge.Add(InChild("write kept, large files, 16 workers",
                                           [&] { Write(withLarge, package, true, options, 16); }));
                fresh();
            }
        }
        if (!options.compare.empty()) {
            // Build mode of both builds, one right after the other.
            fresh();
            // One package path serves all four runs, and it is removed between them so each
            // program writes a new file.
            const std::string package = (scratch / "build-mode.vmcharacter").string();
            buildMode.Add(
                Commands({BuildModeCommand(options.program, options, description, package)}));
            fs::remove(package);
            buildModeCompared.Add(
                Commands({BuildModeCommand(options.compare, options, description, package)}));
            fs::remove(package);
            keptBuildMode.Add(
                Commands({KeepingBuildModeCommand(options.program, description, package)}));
            fs::remove(package);
            keptBuildModeCompared.Add(
                Commands({KeepingBuildModeCommand(options.compare, description, package)}));
        }

        fresh();
        // Opens the packages written earlier in this same round.
        openKept.Add(InChild("open kept", [&] { Open(kept, (scratch / "open").string()); }));
        fresh();
        openOptimised.Add(
            InChild("open optimised", [&] { Open(optimised, (scratch / "open").string()); }));

        fresh();
        floorSave.Add(
            Commands({FloorCommand(options, pictures, (scratch / "floor.zip").string())}));

        fresh();
        std::vector<std::vector<std::string>> commands;
        std::vector<std::string> converted;
        for (size_t i = 0; i < all.size(); ++i) {
            // Each output is the input's stem with .jpg, so PNG poses come out as JPEGs too.
            const std::string to = (scratch / (fs::path(all[i]).stem().string() + ".jpg")).string();
            const int box = i == 0 ? 192 : 0; // the avatar always goes into the avatar box
            // Index 0 is boxed to 192 × 192; every other picture gets the export box.
            commands.push_back(ConvertCommand(options, all[i], to, box ? box : options.maxWidth,
                                              box ? box : options.maxHeight));
            converted.push_back(to);
        }
        commands.push_back(ZipCommand((scratch / "converted.zip").string(), converted));
        convertZip.Add(Commands(commands));

        fresh();
        commands.clear();
        // The vips outputs reuse the converted names in a freshly emptied scratch, so the zip that
        // follows lists the same paths.
        for (size_t i = 0; i < all.size(); ++i) {
            const int box = i == 0 ? 192 : 0;
            commands.push_back(VipsCommand(options, all[i], converted[i],
                                           box ? box : options.maxWidth,
                                           box ? box : options.maxHeight));
        }
        commands.push_back(ZipCommand((scratch / "thumbnails.zip").string(), converted));
        vipsZip.Add(Commands(commands));

        fresh();
        // Zips the original pictures, without the large files, once at -9 and then stored with -0.
        zipOriginals.Add(Commands({ZipCommand((scratch / "originals.zip").string(), all)}));
        fresh();
        storeOriginals.Add(Commands({ZipCommand((scratch / "stored.zip").string(), all, "-0")}));

        fresh();
        // Unzips the packages written this round. fresh() keeps unzip from finding files already
        // there.
        unzipKept.Add(Commands({{"unzip", "-q", kept, "-d", (scratch / "unzip").string()}}));
        fresh();
        unzipOptimised.Add(
            Commands({{"unzip", "-q", optimised, "-d", (scratch / "unzip").string()}}));

        fresh();
        // ImageMagick converting only the largest picture gives a one-picture peak for the write
        // peak to stay below.
        convertOne.Add(Commands({ConvertCommand(options, largest, (scratch / "one.jpg").string(),
                                                options.maxWidth, options.maxHeight)}));
    }
    // Scratch goes now, but the packages stay so their sizes can be printed.
    fs::remove_all(scratch);

    std::printf("\nPackages: optimised %.1f MiB, keep original %.1f MiB\n",
                static_cast<double>(fs::file_size(optimised)) / 1048576.0,
                static_cast<double>(fs::file_size(kept)) / 1048576.0);
    std::printf("\nBest of %d (time), highest of %d (peak resident memory):\n", options.repeat,
                options.repeat);
    std::printf("  %-48s %9s %9s %10s\n", "phase", "wall s", "cpu s", "peak MiB");
    // The baseline and the first three writes always print. The large and build-mode lines join
    // only when their phases ran.
    std::vector<const Phase*> printed{&baseline, &writeOptimised, &writeKept, &writeKeptMany};
    if (options.largeMiB > 0)
        printed.push_back(&writeKeptLarge);
    if (!options.compare.empty())
        printed.insert(printed.end(),
                       {&buildMode, &buildModeCompared, &keptBuildMode, &keptBuildModeCompared});
    printed.insert(printed.end(),
                   {&openKept, &openOptimised, &floorSave, &convertZip, &vipsZip, &zipOriginals,
                    &storeOriginals, &unzipKept, &unzipOptimised, &convertOne});
    for (const Phase* phase : printed)
        PrintPhase(*phase);

    // Four bytes a pixel, so a 6000 × 4000 pose gives 4 × 24,000,000 / 1,048,576 ≈ 91.6 MiB.
    const double decodedPicture = 4 * pixels(largest) / 1048576.0; // 32 bits a pixel, in MiB
    // The higher of the two writes' peaks is the one checked.
    const double writePeak = MiB(std::max(writeOptimised.best.peakKiB, writeKept.best.peakKiB));
    // Resolves a count of 0 to the number of workers it stands for, so the limits below use the
    // count the writes ran with.
    const unsigned workers = characters::ResolveWorkers(options.workers);
    // What each worker past the usual ones may add while keeping pictures as they are: buffers,
    // never whole files.
    constexpr double keptPerWorker = 4; // MiB
    // The keep-original peak plus 4 MiB for each worker between the resolved count and 16. With 4
    // workers that adds 48 MiB; with 16 or more it adds nothing.
    const double keptManyLimit =
        MiB(writeKept.best.peakKiB) + keptPerWorker * (16.0 - std::min(16u, workers));
    // The floor runs on one thread, so floor / workers is its time split perfectly. A 2.1 s write
    // with 4 workers against an 8 s floor gives 2.1 × 4 / 8 = 1.05, which just meets the limit.
    std::vector<Target> targets{
        Target{.label = "optimised write / (floor / workers)",
               .value = writeOptimised.best.seconds * workers / floorSave.best.seconds,
               .limit = 1.05,
               .strict = false,
               .unit = "x"},
        Target{.label = "optimised write / (convert + zip -9)",
               .value = writeOptimised.best.seconds / convertZip.best.seconds,
               .limit = 0.35,
               .strict = false,
               .unit = "x"},
        Target{.label = "optimised write / (vipsthumbnail + zip -9)",
               .value = writeOptimised.best.seconds / vipsZip.best.seconds,
               .limit = 1.0,
               .strict = true,
               .unit = "x"},
        Target{.label = "keep-original write / zip -9",
               .value = writeKept.best.seconds / zipOriginals.best.seconds,
               .limit = 0.2,
               .strict = false,
               .unit = "x"},
        Target{.label = "keep-original write / zip -0",
               .value = writeKept.best.seconds / storeOriginals.best.seconds,
               .limit = 2.0,
               .strict = false,
               .unit = "x"},
        Target{.label = "open / unzip (keep-original package)",
               .value = openKept.best.seconds / unzipKept.best.seconds,
               .limit = 1.2,
               .strict = false,
               .unit = "x"},
        Target{.label = "peak while writing / (workers + 2) decoded pictures",
               .value = writePeak,
               .limit = (workers + 2) * decodedPicture,
               .strict = false,
               .unit = "MiB"},
        Target{.label = "peak while writing / ImageMagick, one picture",
               .value = writePeak,
               .limit = MiB(convertOne.best.peakKiB),
               .strict = true,
               .unit = "MiB"},
        Target{.label = "peak, keep original, 16 workers",
               .value = MiB(writeKeptMany.best.peakKiB),
               .limit = keptManyLimit,
               .strict = false,
               .unit = "MiB"},
    };
    // The large-file write shares the 16-worker limit, so the large files may add no more than
    // that limit allows.
    if (options.largeMiB > 0)
        targets.push_back({.label = "  the same with two large files",
                           .value = MiB(writeKeptLarge.best.peakKiB),
                           .limit = keptManyLimit,
                           .strict = false,
                           .unit = "MiB"});
    std::printf("\nTargets (%u workers):\n", workers);
    for (const Target& target : targets)
        PrintTarget(target);
    // Ratios printed with no limit. The CPU ratio compares the total work done, not the wall time.
    std::printf("  (for information: optimised write / one-thread floor %.2f x, CPU %.2f x)\n",
                writeOptimised.best.seconds / floorSave.best.seconds,
                writeOptimised.best.cpuSeconds / floorSave.best.cpuSeconds);
    if (!options.compare.empty())
        std::printf("  (for information: build mode, this build / --compare: optimised %.2f x, "
                    "CPU %.2f x; keep original %.2f x, CPU %.2f x, peak %.1f / %.1f MiB)\n",
                    buildMode.best.seconds / buildModeCompared.best.seconds,
                    buildMode.best.cpuSeconds / buildModeCompared.best.cpuSeconds,
                    keptBuildMode.best.seconds / keptBuildModeCompared.best.seconds,
                    keptBuildMode.best.cpuSeconds / keptBuildModeCompared.best.cpuSeconds,
                    MiB(keptBuildMode.best.peakKiB), MiB(keptBuildModeCompared.best.peakKiB));
    std::printf("  (for information: open / unzip, optimised package %.2f x)\n",
                openOptimised.best.seconds / unzipOptimised.best.seconds);

    // --keep leaves everything in place. Otherwise the pictures and both packages go, and the root
    // goes only when this run created it.
    if (options.keep) {
        std::printf("\nKept %s\n", root.string().c_str());
    } else {
        fs::remove_all(source);
        fs::remove(optimised);
        fs::remove(kept);
        if (ownRoot)
            fs::remove(root);
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    // Flags are parsed before the filesystem layer and FreeImage are started.
    const Options options = ParseOptions(argc, argv);
    characters::InitializeFilesystem();
    // Started in the parent, so the children forked to draw pictures inherit it ready.
    FreeImage_Initialise(TRUE);
    // Stays 1 when Run throws, so an error always gives a failed exit.
    int status = 1;
    try {
        status = Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "package-benchmark: %s\n", error.what());
    }
    // Reached whether Run returned or threw, since the exception is caught just above.
    FreeImage_DeInitialise();
    return status;
}
