/*
 * Writes to a string up to a fixed capacity and then reports short writes. No put area is ever
 * set, so every byte arrives through overflow or xsputn. Seeking moves the write position within
 * the bytes already written, so later writes overwrite in place.
 */
#include "support/FailingStreamBuf.h"

#include <algorithm>

namespace testing_support {

// An EOF argument writes nothing and succeeds. A real character goes through xsputn, so the
// capacity rule lives in one place.
FailingStreamBuf::int_type FailingStreamBuf::overflow(int_type ch) {
    if (traits_type::eq_int_type(ch, traits_type::eof()))
        return traits_type::not_eof(ch);
    const char c = traits_type::to_char_type(ch);
    return xsputn(&c, 1) == 1 ? ch : traits_type::eof();
}

// Room is counted from the current position, not the end. With capacity 10 and 10 bytes written,
// seeking to 0 and writing 4 bytes accepts all 4 as overwrites.
std::streamsize FailingStreamBuf::xsputn(const char* s, std::streamsize count) {
    const std::size_t room = position_ < capacity_ ? capacity_ - position_ : 0;
    const std::size_t accepted = std::min(room, static_cast<std::size_t>(count));
    if (data_.size() < position_ + accepted)
        data_.resize(position_ + accepted);
    std::copy_n(s, accepted, data_.begin() + static_cast<std::ptrdiff_t>(position_));
    position_ += accepted;
    return static_cast<std::streamsize>(accepted);
}

FailingStreamBuf::pos_type FailingStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode which) {
    if (!(which & std::ios_base::out))
        return pos_type(off_type(-1));
    off_type base = 0;
    if (dir == std::ios_base::cur)
        base = static_cast<off_type>(position_);
    else if (dir == std::ios_base::end)
        base = static_cast<off_type>(data_.size());
    const off_type target = base + off;
    // A target past the written bytes is refused, so no gap is created and data_ never outgrows
    // capacity_.
    if (target < 0 || static_cast<std::size_t>(target) > data_.size())
        return pos_type(off_type(-1));
    position_ = static_cast<std::size_t>(target);
    return pos_type(target);
}

// Absolute positions reuse seekoff from the start and share its bounds check.
FailingStreamBuf::pos_type FailingStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

} // namespace testing_support
