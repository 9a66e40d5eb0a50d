// How long the program's decoders take for one picture file, best of --repeat: through the gate
// and into the bitmap every part of the program shares, as a picture the user picks is decoded.
// bench/run-decoders.sh sets these times beside the command-line decoders of the same libraries.
// Usage: decoder-benchmark [--repeat N] PICTURE...
#include "bench/BenchSupport.h"
#include "characters/files/Utf8.h"
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/PictureFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

int main(int argc, char* argv[]) {
    constexpr const char* usage = "decoder-benchmark [--repeat N] PICTURE...";
    int repeat = 3;
    std::vector<std::string> pictures;
    bench::ReadFlags(
        argc, argv, usage,
        [&](const std::string& flag) {
            if (flag.starts_with("--"))
                return false;
            pictures.push_back(flag);
            return true;
        },
        [&](const std::string& flag, const std::string& value) {
            if (flag != "--repeat")
                return false;
            repeat = bench::PositiveNumber(flag, value, usage);
            return true;
        });
    if (pictures.empty())
        bench::FailUsage("no picture given", usage);
    try {
        for (const std::string& picture : pictures) {
            double best = std::numeric_limits<double>::max();
            unsigned width = 0;
            unsigned height = 0;
            for (int round = 0; round < repeat; ++round) {
                const bench::Clock::time_point start = bench::Clock::now();
                characters::CPictureFile file(characters::FromUtf8(picture));
                file.ReadRest(nullptr);
                const characters::CFreeImageBitmap decoded(file);
                best = std::min(best, bench::Since(start));
                width = decoded.GetWidth();
                height = decoded.GetHeight();
            }
            std::printf("%s\t%u x %u\t%.3f s\n", picture.c_str(), width, height, best);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "decoder-benchmark: %s\n", error.what());
        return 1;
    }
    return 0;
}
