/*
 * Compresses a stream into a raw deflate buffer and tracks the CRC-32 and length of the original
 * bytes, so an archive writer can store the result unchanged. Deflate reads 64 KiB chunks, checks
 * the cancel flag before each one, and passes each chunk to Add without flushing. A final empty
 * Add with finish drains the compressor. DeflateFile only opens the file and hands it on.
 */
#include "characters/Deflate.h"

#include "characters/CancelFlag.h"
#include "characters/Filesystem.h"

#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>
#include <zlib.h>

namespace characters {

namespace {

constexpr std::size_t chunkSize = 65536;

// Owns the compressor's state; ends it however the deflating ends.
class CDeflateStream {
public:
    CDeflateStream() {
        if (deflateInit2(&stream_, entry_deflate::level, Z_DEFLATED, entry_deflate::windowBits,
                         entry_deflate::memoryLevel, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("deflate");
    }
    ~CDeflateStream() { (void)deflateEnd(&stream_); } // the state is only freed here
    CDeflateStream(const CDeflateStream&) = delete;
    CDeflateStream& operator=(const CDeflateStream&) = delete;

    // Deflates `size` bytes and appends what comes out to `output`; `finish` for the last ones.
    void Add(const char* bytes, std::size_t size, bool finish, std::string& output) {
        // zlib declares next_in non-const, but deflate only reads the input.
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
        stream_.avail_in = static_cast<uInt>(size);
        const int flush = finish ? Z_FINISH : Z_NO_FLUSH;
        for (;;) {
            stream_.next_out = reinterpret_cast<Bytef*>(out_);
            stream_.avail_out = sizeof out_;
            const int result = deflate(&stream_, flush);
            if (result == Z_STREAM_ERROR)
                throw std::runtime_error("deflate");
            output.append(out_, sizeof out_ - stream_.avail_out);
            // Without finish, the loop returns once all input is taken and the buffer still has
            // room. A full buffer, such as 65536 bytes produced, may hide more output, so the loop
            // runs again. With finish, only Z_STREAM_END means every byte is out.
            if (finish ? result == Z_STREAM_END : stream_.avail_in == 0 && stream_.avail_out != 0)
                return;
        }
    }

    bool IsText() const { return stream_.data_type == Z_TEXT; }

private:
    z_stream stream_{};
    char out_[chunkSize];
};

} // namespace

DeflatedBytes Deflate(std::istream& input, const CCancelFlag* cancel) {
    DeflatedBytes result;
    // Kept on the heap because the object carries its 64 KiB output buffer.
    const auto compressor = std::make_unique<CDeflateStream>();
    std::vector<char> buffer(chunkSize);
    uLong crc = crc32(0L, Z_NULL, 0);
    // Runs at least once, so empty input still passes through Add. The loop ends on the read that
    // reaches the end, and that read's partial count is still used.
    do {
        ThrowIfCancelled(cancel);
        input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto count = static_cast<std::size_t>(input.gcount());
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.data()), static_cast<uInt>(count));
        result.size += count;
        compressor->Add(buffer.data(), count, false, result.data);
    } while (input);
    // Finishing with no input flushes what the compressor still holds and closes the stream.
    compressor->Add(nullptr, 0, true, result.data);
    result.crc = static_cast<std::uint32_t>(crc);
    // zlib sets data_type from its guess about the input; only Z_TEXT counts as text.
    result.text = compressor->IsText();
    return result;
}

DeflatedBytes DeflateFile(const std::wstring& path, const CCancelFlag* cancel) {
    std::ifstream file(NativePath(path), std::ios::binary);
    // This is set after the constructor has tried to open the file. If opening failed, failbit is
    // already set, so setting the mask raises std::ios_base::failure at once.
    file.exceptions(std::ios::failbit | std::ios::badbit);
    // Reaching the end of the file sets failbit too, which is how the deflating knows it is done.
    file.exceptions(std::ios::badbit);
    return Deflate(file, cancel);
}

} // namespace characters
