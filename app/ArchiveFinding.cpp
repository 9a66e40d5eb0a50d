/*
 * Turns an archive failure into one error-level check finding about `where`, choosing the rule
 * name and message by the failure's kind. Several kinds share a rule: "zip-damaged" and
 * "limit-exceeded" each cover more than one. Kinds with no wording of their own end in a generic
 * "zip-damaged" finding that quotes the failure's own text.
 */
#include "app/ArchiveFinding.h"

#include "characters/zip/ZipFailure.h"

#include <utility>

CheckFinding ArchiveFinding(const characters::CZipFailure& failure, std::string where) {
    using Kind = characters::CZipFailure::Kind;
    // The lambda moves `where` out of the captured reference, so it may be called only once per
    // call. Each case returns from its first call, which keeps this true.
    const auto finding = [&](const char* rule, std::string message) {
        return CheckFinding{.rule = rule,
                            .severity = CheckFinding::Severity::error,
                            .where = std::move(where),
                            .message = std::move(message)};
    };
    switch (failure.GetKind()) {
    case Kind::notAnArchive:
        return finding("zip-damaged", "not a zip archive");
    case Kind::checksumMismatch:
        return finding("crc-mismatch",
                       "the unpacked bytes do not match the checksum the archive keeps");
    case Kind::largerThanDeclared:
        return finding("zip-damaged", "unpacks to more bytes than its header declares");
    case Kind::tooManyEntries:
        // The limit counts entries here and bytes in the next case: a limit of 1000 gives "more
        // than 1000 entries, the most a package may hold".
        return finding("limit-exceeded", "more than " + std::to_string(failure.Limit()) +
                                             " entries, the most a package may hold");
    case Kind::tooLarge:
        return finding("limit-exceeded", "more than " + std::to_string(failure.Limit()) +
                                             " bytes unpacked, the most a package may hold");
    case Kind::noRoom:
        // Both numbers are shown: with Declared 5000000 and Limit 2000000 the message reads
        // "5000000 bytes unpacked, more than the 2000000 the temporary folder has left to check
        // them in".
        return finding("limit-exceeded", std::to_string(failure.Declared()) +
                                             " bytes unpacked, more than the " +
                                             std::to_string(failure.Limit()) +
                                             " the temporary folder has left to check them in");
    case Kind::headersDisagree:
        // The failure's own text names which headers disagree; this message only frames it.
        return finding("entry-header-mismatch",
                       "its headers disagree (" + std::string(failure.what()) +
                           "), so other programs would unpack it otherwise");
    case Kind::overlapping:
        return finding("zip-damaged", "its bytes run into the archive's directory or into "
                                      "another entry's");
    case Kind::unreadMethod:
        return finding("entry-method", "packed by a method other than stored or deflated, which "
                                       "the program does not read");
    case Kind::encrypted:
        return finding("entry-encrypted", "encrypted, which the program does not read");
    // These kinds have no wording of their own, so they leave the switch for the generic finding
    // below.
    case Kind::damaged:
    case Kind::entryOutside:
    case Kind::notWritten:
        break;
    }
    // Also reached by any kind the switch does not name, with the failure's text as the only
    // detail.
    return finding("zip-damaged", "cannot be unpacked (" + std::string(failure.what()) + ")");
}
