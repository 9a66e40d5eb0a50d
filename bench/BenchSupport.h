#pragma once

// Small pieces both benchmarks need: wall-clock timing and reading their command-line flags.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Prints the problem and the usage line, then ends the process as a usage error.
[[noreturn]] inline void FailUsage(const std::string& problem, const char* usage) {
    std::fprintf(stderr, "%s\nusage: %s\n", problem.c_str(), usage);
    std::exit(2);
}

inline int PositiveNumber(const std::string& flag, const std::string& value, const char* usage) {
    const int number = std::atoi(value.c_str());
    if (number <= 0)
        FailUsage("not a positive number: " + flag + " " + value, usage);
    return number;
}

// Reads bare switches and "--flag value" pairs in any order. Each handler returns false for a
// flag it does not know, which is then reported as unknown.
inline void
ReadFlags(int argc, char* argv[], const char* usage,
          const std::function<bool(const std::string& flag)>& onSwitch,
          const std::function<bool(const std::string& flag, const std::string& value)>& onValue) {
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (onSwitch(flag))
            continue;
        if (i + 1 >= argc)
            FailUsage("missing value after " + flag, usage);
        if (!onValue(flag, argv[++i]))
            FailUsage("unknown option " + flag, usage);
    }
}

// What every benchmark draws and how often it measures: --poses, --width, --height, --repeat,
// --folder DIR (draw there and keep the pictures for the next run) and the switch --keep.
struct PictureSetOptions {
    int poses = 24;
    int width = 4000;
    int height = 3000;
    int repeat = 3;
    std::string folder; // empty: a fresh folder under the system temporary folder
    bool keep = false;
};

// Takes one "--flag value" pair of PictureSetOptions; false for any other flag.
inline bool ReadPictureSetFlag(PictureSetOptions& options, const std::string& flag,
                               const std::string& value, const char* usage) {
    const auto number = [&] { return PositiveNumber(flag, value, usage); };
    if (flag == "--poses")
        options.poses = number();
    else if (flag == "--width")
        options.width = number();
    else if (flag == "--height")
        options.height = number();
    else if (flag == "--repeat")
        options.repeat = number();
    else if (flag == "--folder")
        options.folder = value;
    else
        return false;
    return true;
}

} // namespace bench
