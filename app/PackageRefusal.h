#pragma once

#include "characters/zip/ZipFailure.h"

#include <cstdint>
#include <stdexcept>

// Why a file that could be read is still no character package, for the line under the message
// that says so. A limit carries its value. Raised around the step that found it, with the
// package named (characters::CFileFailure); its text is a short fixed English one.
class CPackageRefusal : public std::runtime_error {
public:
    enum class Why {
        NotAZipArchive,
        DamagedArchive,
        EntryOutside,    // an entry's name leads out of the folder it is unpacked into
        NoDescription,   // no description.txt in the archive
        NotADescription, // a description.txt that does not read as one
        TooManyEntries,
        TooLarge, // unpacked, more than any package may hold
        NoRoom,   // unpacked, more than the temporary folder has free
        // An entry other readers would read otherwise, or not at all.
        EntryHeadersDisagree, // its local header, data descriptor or sizes contradict the
                              // directory
        EntryMethod,          // packed by a method the program does not read
        EntryEncrypted,
    };

    explicit CPackageRefusal(Why why, std::uint64_t limit = 0)
        : std::runtime_error(TextOf(why)), why_(why), limit_(limit) {}

    // Why a file is no package when its archive fails `failure` on the way in.
    static CPackageRefusal OfArchive(const characters::CZipFailure& failure) {
        using Kind = characters::CZipFailure::Kind;
        switch (failure.GetKind()) {
        case Kind::notAnArchive:
            return CPackageRefusal(Why::NotAZipArchive);
        case Kind::entryOutside:
            return CPackageRefusal(Why::EntryOutside);
        case Kind::tooManyEntries:
            return CPackageRefusal(Why::TooManyEntries, failure.Limit());
        case Kind::tooLarge:
            return CPackageRefusal(Why::TooLarge, failure.Limit());
        case Kind::noRoom:
            return CPackageRefusal(Why::NoRoom, failure.Limit());
        case Kind::headersDisagree:
            return CPackageRefusal(Why::EntryHeadersDisagree);
        case Kind::unreadMethod:
            return CPackageRefusal(Why::EntryMethod);
        case Kind::encrypted:
            return CPackageRefusal(Why::EntryEncrypted);
        case Kind::overlapping:
        case Kind::damaged:
        case Kind::checksumMismatch:
        case Kind::largerThanDeclared:
        case Kind::notWritten:
            break;
        }
        return CPackageRefusal(Why::DamagedArchive);
    }

    Why Reason() const noexcept { return why_; }
    // The limit passed: entries, or bytes unpacked. 0 for a refusal that is no limit.
    std::uint64_t Limit() const noexcept { return limit_; }

private:
    static const char* TextOf(Why why) {
        switch (why) {
        case Why::NotAZipArchive:
            return "not a zip archive";
        case Why::DamagedArchive:
            return "damaged zip archive";
        case Why::EntryOutside:
            return "entry outside the package";
        case Why::NoDescription:
            return "no description.txt";
        case Why::NotADescription:
            return "not a character description";
        case Why::TooManyEntries:
            return "too many entries";
        case Why::TooLarge:
            return "too large unpacked";
        case Why::NoRoom:
            return "no room to unpack";
        case Why::EntryHeadersDisagree:
            return "entry headers disagree";
        case Why::EntryMethod:
            return "entry method not read";
        case Why::EntryEncrypted:
            return "entry encrypted";
        }
        return "not a package";
    }

    Why why_;
    std::uint64_t limit_;
};
