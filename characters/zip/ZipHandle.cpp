/*
 * Holds a library handle with the two close calls it was built with and a mark of whether an entry
 * is open. Every path that ends a held handle (destructor, move assignment, Reset) goes through
 * CloseQuietly, which ends an open entry before the archive.
 */
#include "characters/zip/ZipHandle.h"

#include <utility>

namespace characters {

CZipHandle::CZipHandle(CloseCall closeEntry, CloseCall closeArchive) noexcept
    : closeEntry_(closeEntry), closeArchive_(closeArchive) {}

CZipHandle::~CZipHandle() {
    CloseQuietly();
}

// The moved-from object keeps its close calls but holds no handle, so its destructor does nothing.
CZipHandle::CZipHandle(CZipHandle&& other) noexcept
    : closeEntry_(other.closeEntry_), closeArchive_(other.closeArchive_),
      handle_(std::exchange(other.handle_, nullptr)),
      entryOpen_(std::exchange(other.entryOpen_, false)) {}

CZipHandle& CZipHandle::operator=(CZipHandle&& other) noexcept {
    if (this != &other) {
        CloseQuietly();
        closeEntry_ = other.closeEntry_;
        closeArchive_ = other.closeArchive_;
        handle_ = std::exchange(other.handle_, nullptr);
        entryOpen_ = std::exchange(other.entryOpen_, false);
    }
    return *this;
}

void CZipHandle::Reset(void* handle) noexcept {
    CloseQuietly();
    handle_ = handle;
}

void CZipHandle::CloseEntry(CZipFailure::Kind kind, const char* step) {
    entryOpen_ = false;
    if (!closeEntry_(handle_))
        throw CZipFailure(kind, step);
}

void CZipHandle::Close(CZipFailure::Kind kind, const char* step) {
    // The handle is taken out before closing, so after a throw below this object is empty and its
    // destructor never closes the handle a second time.
    void* const closing = std::exchange(handle_, nullptr);
    entryOpen_ = false;
    if (!closeArchive_(closing))
        throw CZipFailure(kind, step);
}

void CZipHandle::CloseQuietly() noexcept {
    if (handle_ == nullptr)
        return;
    if (std::exchange(entryOpen_, false))
        (void)closeEntry_(handle_);
    (void)closeArchive_(std::exchange(handle_, nullptr));
}

} // namespace characters
