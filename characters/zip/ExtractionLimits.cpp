#include "characters/zip/ExtractionLimits.h"

#include "characters/files/Filesystem.h"
#include "characters/zip/ZipFailure.h"
#include "characters/zip/ZipReader.h"

#include <boost/filesystem/path.hpp>
#include <sys/statvfs.h>

namespace fs = boost::filesystem;

namespace characters {

ExtractionLimits DefaultExtractionLimits(const std::wstring& folder) {
    ExtractionLimits limits;
    // The folder itself is usually created by the extraction.
    for (fs::path existing = ToPath(folder);;) {
        struct statvfs disk {};
        if (::statvfs(existing.empty() ? "." : existing.c_str(), &disk) == 0) {
            limits.room = static_cast<std::uint64_t>(disk.f_bavail) *
                          static_cast<std::uint64_t>(disk.f_frsize);
            break;
        }
        if (existing.empty() || existing.parent_path() == existing)
            break;
        existing = existing.parent_path();
    }
    return limits;
}

DeclaredContents CheckDeclaredContents(CZipReader& reader, const ExtractionLimits& limits) {
    DeclaredContents declared;
    try {
        reader.GoToFirstFile();
        do {
            if (++declared.entries > limits.package.entries)
                throw CZipFailure::TooManyEntries(limits.package.entries);
            const std::uint64_t size = reader.GetCurrentFileSize();
            // Said without a sum that could wrap: every size is the archive's to choose.
            if (size > limits.package.totalBytes - declared.bytes)
                throw CZipFailure::TooLarge(limits.package.totalBytes);
            declared.bytes += size;
        } while (reader.GoToNextFile());
    } catch (const CZipFailure& failure) {
        if (failure.GetKind() != CZipFailure::Kind::damaged)
            throw;
        declared.whole = false;
    }
    // Judged on what could be counted: damage further on must not let a package fill the disk
    // before the damage is reached.
    if (declared.bytes > limits.room)
        throw CZipFailure::NoRoom(declared.bytes, limits.room);
    return declared;
}

} // namespace characters
