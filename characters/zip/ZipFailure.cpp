#include "characters/zip/ZipFailure.h"

namespace characters {

CZipFailure CZipFailure::LargerThanDeclared() {
    return {Kind::largerThanDeclared, "unzip file larger than declared"};
}

CZipFailure CZipFailure::EntryOutside() {
    return {Kind::entryOutside, "unzip unsafe file path"};
}

CZipFailure CZipFailure::TooManyEntries(std::uint64_t limit) {
    return {Kind::tooManyEntries, "unzip too many files", limit};
}

CZipFailure CZipFailure::TooLarge(std::uint64_t limit) {
    return {Kind::tooLarge, "unzip too large", limit};
}

// The same text as a package too large for any disk: the room is told apart by the kind.
CZipFailure CZipFailure::NoRoom(std::uint64_t declared, std::uint64_t room) {
    return {Kind::noRoom, "unzip too large", room, declared};
}

} // namespace characters
