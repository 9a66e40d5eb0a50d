#include "characters/work/KeptBuffers.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace characters {

namespace {

// Free memory at the top of the heap is handed back only past this: several decoded copies of a
// large photo (one of 4000 x 3000 takes 48 MiB at 4 bytes a pixel).
[[maybe_unused]] constexpr int trimmedFrom = 256 << 20;

} // namespace

CKeptBuffers::CKeptBuffers() {
#if defined(__GLIBC__)
    static std::once_flag set;
    std::call_once(set, [] {
        // Either setting may be refused; the heap then works as before.
        (void)mallopt(M_MMAP_MAX, 0);
        (void)mallopt(M_TRIM_THRESHOLD, trimmedFrom);
    });
#endif
    // Other C libraries keep their own policy: the buffers are then only as slow as before.
}

CKeptBuffers::~CKeptBuffers() {
#if defined(__GLIBC__)
    // Only hands memory back: nothing is lost when it cannot.
    (void)malloc_trim(0);
#endif
}

} // namespace characters
