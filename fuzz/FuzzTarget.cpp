// One libFuzzer target; the build names its entry in VELMORA_FUZZ_ENTRY.
#include "fuzz/FuzzEntries.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        velmora_fuzz::VELMORA_FUZZ_ENTRY(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const velmora_fuzz::CBrokenPromise& broken) {
        // An abort is what the fuzzer records as a finding, with this input saved beside it.
        std::fprintf(stderr, "broken promise: %s\n", broken.what());
        std::abort();
    }
    return 0;
}
