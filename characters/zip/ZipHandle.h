#pragma once

#include "characters/zip/ZipFailure.h"

namespace characters {

// Owns one archive handle of the zip library, read or written, and knows whether an entry is
// open in it. Destruction closes both and ignores what the library reports, so it never throws.
class CZipHandle {
public:
    // One of the library's calls that end an entry or an archive; true when it reports success.
    using CloseCall = bool (*)(void* handle);

    CZipHandle(CloseCall closeEntry, CloseCall closeArchive) noexcept;
    ~CZipHandle();
    CZipHandle(CZipHandle&& other) noexcept;
    CZipHandle& operator=(CZipHandle&& other) noexcept;
    CZipHandle(const CZipHandle&) = delete;
    CZipHandle& operator=(const CZipHandle&) = delete;

    // Null when no archive is open.
    void* Get() const noexcept { return handle_; }
    // Takes ownership of a freshly opened archive (null for a failed open), closing any held
    // before.
    void Reset(void* handle) noexcept;
    void SetEntryOpen() noexcept { entryOpen_ = true; }
    // For an entry ended by a call other than the one given to the constructor.
    void SetEntryClosed() noexcept { entryOpen_ = false; }

    // The library lets go of an entry even when closing it reports an error, so the entry counts
    // as closed either way; the error raises CZipFailure(kind, step).
    void CloseEntry(CZipFailure::Kind kind, const char* step);
    // Closing an archive releases the handle, and an entry still open in it, whatever the library
    // reports; an error raises CZipFailure(kind, step).
    void Close(CZipFailure::Kind kind, const char* step);

private:
    void CloseQuietly() noexcept;

    CloseCall closeEntry_;
    CloseCall closeArchive_;
    void* handle_ = nullptr;
    bool entryOpen_ = false;
};

} // namespace characters
