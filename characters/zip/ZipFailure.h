#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace characters {

// A zip archive that cannot be read or written as it should, told apart by its kind. what() is
// the short fixed English text naming the step ("unzip open", "unzip close file"), as messages
// and scripts show it; nobody tells one failure from another by it. Where the file itself failed
// under a step (missing, unreadable, a full disk), the failure is a std::system_error with the
// system's reason instead.
class CZipFailure : public std::runtime_error {
public:
    enum class Kind {
        notAnArchive,       // the file opens but holds no zip archive: "unzip open"
        damaged,            // a step of reading found the archive broken; what() names the step
        checksumMismatch,   // an entry's bytes do not match its checksum: "unzip close file"
        largerThanDeclared, // an entry unpacks past its declared size
        entryOutside,       // an entry's name leads out of its folder: "unzip unsafe file path"
        tooManyEntries,     // more entries than Limit(), the most a package may hold
        tooLarge,           // more unpacked bytes than Limit(), the most a package may hold
        noRoom,             // Declared() unpacked bytes, more than the Limit() free to unpack them
        notWritten,         // a step of writing failed; what() names it ("zip close")
        // An entry other readers would read otherwise than this one. what() names the step.
        headersDisagree, // its local header, data descriptor or sizes contradict its directory
                         // record ("unzip local name", "unzip data descriptor", ...)
        overlapping,     // its bytes run into the directory or another entry
        unreadMethod,    // packed by a method other than stored or deflated, or patched data
        encrypted,       // encrypted, by any scheme
    };

    // A failure of the step `step` names. The kinds below have fixed steps of their own.
    CZipFailure(Kind kind, const std::string& step, std::uint64_t limit = 0,
                std::uint64_t declared = 0)
        : std::runtime_error(step), kind_(kind), limit_(limit), declared_(declared) {}

    static CZipFailure LargerThanDeclared();
    static CZipFailure EntryOutside();
    static CZipFailure TooManyEntries(std::uint64_t limit);
    static CZipFailure TooLarge(std::uint64_t limit);
    static CZipFailure NoRoom(std::uint64_t declared, std::uint64_t room);

    Kind GetKind() const noexcept { return kind_; }
    // The limit passed: entries for tooManyEntries, bytes for tooLarge and noRoom; else 0.
    std::uint64_t Limit() const noexcept { return limit_; }
    // The unpacked bytes the directory declares, as far as it can be read, for noRoom; else 0.
    std::uint64_t Declared() const noexcept { return declared_; }

private:
    Kind kind_;
    std::uint64_t limit_;
    std::uint64_t declared_;
};

} // namespace characters
