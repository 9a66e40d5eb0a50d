#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace characters {

// What one package may hold: opening unpacks no more, so writing makes no more either. A
// package is somebody else's file: a few kilobytes of deflated zeros can claim gigabytes, and a
// directory can list entries by the hundred thousand.
struct ArchiveLimits {
    std::uint64_t totalBytes; // the sum of the unpacked sizes the entries declare
    std::uint64_t entries;    // folder entries included
};

// The most any package holds, whatever room the disk has: 4 GiB in 65536 entries.
constexpr std::uint64_t maxExtractedBytes = std::uint64_t{4} << 30;
constexpr std::uint64_t maxExtractedEntries = 65536;
constexpr ArchiveLimits packageLimits{.totalBytes = maxExtractedBytes,
                                      .entries = maxExtractedEntries};

// A package being written that would hold more than its limits allow, so that no program could
// open it again.
class CPackageTooLarge : public std::runtime_error {
public:
    enum class Limit { entries, totalBytes };

    CPackageTooLarge(Limit limit, std::uint64_t value)
        : std::runtime_error(limit == Limit::entries
                                 ? "zip too many files: more than " + std::to_string(value)
                                 : "zip too large: more than " + std::to_string(value) + " bytes"),
          limit_(limit), value_(value) {}

    Limit Which() const noexcept { return limit_; }
    // The limit gone past: entries or bytes.
    std::uint64_t Value() const noexcept { return value_; }

private:
    Limit limit_;
    std::uint64_t value_;
};

} // namespace characters
