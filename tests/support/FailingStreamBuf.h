#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

namespace testing_support {

// A seekable output buffer that accepts `capacity` bytes and then refuses every further byte,
// the way a full disk does. What it accepted stays readable through Data().
class FailingStreamBuf : public std::streambuf {
public:
    explicit FailingStreamBuf(std::size_t capacity) : capacity_(capacity) {}

    const std::string& Data() const { return data_; }

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize count) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

private:
    std::size_t capacity_;
    std::size_t position_ = 0;
    std::string data_;
};

} // namespace testing_support
