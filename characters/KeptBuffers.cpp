#include "characters/KeptBuffers.h"

#include <malloc.h>
#include <mutex>

namespace characters {

namespace {

// Above what a photo decoded at a fraction, its file and the conversions of the fitted picture
// take; below a photo decoded whole, which is mapped and given back at once as before.
constexpr int mappedFrom = 16 << 20;
constexpr int trimmedFrom = 32 << 20;

} // namespace

CKeptBuffers::CKeptBuffers() {
    static std::once_flag set;
    std::call_once(set, [] {
        // Either setting may be refused (another C library); the heap then works as before.
        (void)mallopt(M_MMAP_THRESHOLD, mappedFrom);
        (void)mallopt(M_TRIM_THRESHOLD, trimmedFrom);
    });
}

CKeptBuffers::~CKeptBuffers() {
    // Only hands memory back: nothing is lost when it cannot.
    (void)malloc_trim(0);
}

} // namespace characters
