#include "characters/KeptBuffers.h"

#include <malloc.h>
#include <mutex>

namespace characters {

namespace {

constexpr int mappedFrom = 32 << 20; // the most the heap's mapping threshold may be
constexpr int trimmedFrom = 64 << 20;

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
