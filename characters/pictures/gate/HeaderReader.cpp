/*
 * Reads a picture header forward from a stream or from bytes in memory. A stream is read through
 * its buffer in blocks of 16384 bytes. Fill refills a spent block, and Peek slides what is left
 * forward to look ahead. Skip seeks when the stream's length is known and otherwise reads past.
 * blockStart_ names the file offset of the block's first byte, so skips and Length agree.
 */
#include "characters/pictures/gate/HeaderReader.h"

#include <algorithm>
#include <cstring>
#include <ios>

namespace characters::gate {

CHeaderReader::CHeaderReader(std::istream& input)
    : input_(input.rdbuf()), block_(16384), data_(block_.data()) {
    // A stream that cannot report its position and end stays unseekable: Skip reads through
    // instead and Length gives nothing.
    const std::streampos start = input_->pubseekoff(0, std::ios::cur, std::ios::in);
    if (start == std::streampos(-1))
        return;
    const std::streampos end = input_->pubseekoff(0, std::ios::end, std::ios::in);
    if (end == std::streampos(-1) || end < start ||
        input_->pubseekpos(start, std::ios::in) != start)
        return;
    blockStart_ = static_cast<std::uint64_t>(std::streamoff(start));
    origin_ = blockStart_;
    length_ = static_cast<std::uint64_t>(std::streamoff(end));
    seekable_ = true;
}

// With no stream, Fill never refills and Peek never looks past the span.
CHeaderReader::CHeaderReader(std::span<const unsigned char> bytes)
    : data_(bytes.data()), end_(bytes.size()), length_(bytes.size()) {}

bool CHeaderReader::Read(unsigned char* bytes, std::size_t count) {
    while (count > 0) {
        if (!Fill())
            return false;
        const std::size_t part = std::min(count, end_ - next_);
        std::memcpy(bytes, data_ + next_, part);
        bytes += part;
        count -= part;
        next_ += part;
    }
    return true;
}

bool CHeaderReader::Skip(std::uint64_t count) {
    while (count > 0) {
        if (next_ < end_) {
            const std::size_t part =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - next_));
            count -= part;
            next_ += part;
            continue;
        }
        if (seekable_)
            return SeekAhead(count);
        if (!Fill())
            return false;
    }
    return true;
}

bool CHeaderReader::SkipToMarkerByte() {
    while (Fill()) {
        const void* found = std::memchr(data_ + next_, 0xFF, end_ - next_);
        if (found != nullptr) {
            next_ = static_cast<std::size_t>(static_cast<const unsigned char*>(found) - data_);
            return true;
        }
        next_ = end_;
    }
    return false;
}

std::span<const unsigned char> CHeaderReader::Peek(std::size_t count) {
    // Only a stream can look ahead, and no further than a block; otherwise the span may be shorter
    // than asked.
    if (end_ - next_ < count && input_ != nullptr && count <= block_.size()) {
        // What is left of the block moves to its start, and the stream fills the rest: a stream
        // may hand over fewer bytes at a time than were asked for.
        std::memmove(block_.data(), data_ + next_, end_ - next_);
        blockStart_ += next_;
        end_ -= next_;
        next_ = 0;
        while (end_ < count) {
            const std::streamsize got =
                input_->sgetn(reinterpret_cast<char*>(&block_[end_]),
                              static_cast<std::streamsize>(block_.size() - end_));
            if (got <= 0)
                break;
            end_ += static_cast<std::size_t>(got);
        }
    }
    return {data_ + next_, std::min(count, end_ - next_)};
}

// Counted from where reading began: a stream opened 100 bytes into a 1000-byte file gives 900.
std::optional<std::uint64_t> CHeaderReader::Length() const {
    if (input_ != nullptr && !seekable_)
        return std::nullopt;
    return length_ - origin_;
}

bool CHeaderReader::Fill() {
    if (next_ < end_)
        return true;
    if (input_ == nullptr)
        return false;
    blockStart_ += end_;
    const std::streamsize got =
        input_->sgetn(reinterpret_cast<char*>(block_.data()), std::ssize(block_));
    next_ = 0;
    end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
    return end_ > 0;
}

bool CHeaderReader::SeekAhead(std::uint64_t count) {
    const std::uint64_t here = blockStart_ + end_;
    // With too few bytes left it still moves to the end, so later reads fail, and it reports
    // false: with 50 bytes left, a skip of 80 lands at the end.
    const bool enough = here <= length_ && length_ - here >= count;
    const std::uint64_t target = enough ? here + count : length_;
    next_ = 0;
    end_ = 0;
    blockStart_ = target;
    const auto position = static_cast<std::streamoff>(target);
    // A failed seek turns seeking off, so later skips read instead.
    if (input_->pubseekpos(position, std::ios::in) != std::streampos(position)) {
        seekable_ = false;
        return false;
    }
    return enough;
}

} // namespace characters::gate
