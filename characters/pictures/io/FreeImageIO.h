#pragma once

namespace characters {

// The four I/O operations the codec library asks of a stream, with its callbacks' meaning.
// Adapters are owned by value where they are used and never deleted through this interface.
class IFreeImageIO {
public:
    // Reads up to `count` items of `size` bytes; the number of whole items read.
    virtual unsigned Read(void* buffer, unsigned size, unsigned count) = 0;
    // Writes `count` items of `size` bytes; the number of whole items written.
    virtual unsigned Write(const void* buffer, unsigned size, unsigned count) = 0;
    // Moves the position like fseek (origin 0 begin, 1 current, 2 end); 0 on success.
    virtual int Seek(long offset, int origin) = 0;
    // The current position.
    virtual long Tell() = 0;

protected:
    IFreeImageIO() = default;
    IFreeImageIO(const IFreeImageIO&) = default;
    IFreeImageIO& operator=(const IFreeImageIO&) = default;
    ~IFreeImageIO() = default;
};

} // namespace characters
