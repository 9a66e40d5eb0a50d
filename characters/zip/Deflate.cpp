#include "characters/zip/Deflate.h"

#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <stdexcept>
#include <zlib.h>

namespace characters {

namespace {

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

    // Deflates all of `bytes` in one call, ending with `flush`, straight into `output`, which is
    // then no larger than what came out: a piece waiting to be written holds only its bytes.
    void Deflate(std::string_view bytes, int flush, std::string& output) {
        // The bound holds any output of one call that finishes; a sync flush adds an empty block.
        constexpr std::size_t emptyBlock = 8;
        output.resize(deflateBound(&stream_, static_cast<uLong>(bytes.size())) + emptyBlock);
        stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream_.avail_in = static_cast<uInt>(bytes.size());
        stream_.next_out = reinterpret_cast<Bytef*>(output.data());
        stream_.avail_out = static_cast<uInt>(output.size());
        const int result = deflate(&stream_, flush);
        if (result == Z_STREAM_ERROR || stream_.avail_in != 0 || stream_.avail_out == 0 ||
            (flush == Z_FINISH && result != Z_STREAM_END))
            throw std::runtime_error("deflate");
        output.resize(output.size() - stream_.avail_out);
        output.shrink_to_fit();
    }

    bool IsText() const { return stream_.data_type == Z_TEXT; }

private:
    z_stream stream_{};
};

std::uint32_t Crc(std::string_view bytes) {
    return static_cast<std::uint32_t>(crc32(crc32(0L, Z_NULL, 0),
                                            reinterpret_cast<const Bytef*>(bytes.data()),
                                            static_cast<uInt>(bytes.size())));
}

} // namespace

DeflatedBytes DeflatePiece(std::string_view bytes, bool last) {
    if (bytes.size() > entry_deflate::pieceSize)
        throw std::logic_error("deflate piece too large");
    CDeflateStream compressor;
    DeflatedBytes piece;
    // A sync flush ends on a byte boundary with an empty block that does not end the stream.
    compressor.Deflate(bytes, last ? Z_FINISH : Z_SYNC_FLUSH, piece.data);
    piece.crc = Crc(bytes);
    piece.size = bytes.size();
    piece.text = compressor.IsText();
    return piece;
}

DeflatedBytes Deflate(std::string_view bytes, const CCancelFlag* cancel) {
    DeflatedBytes result;
    std::size_t done = 0;
    do {
        ThrowIfCancelled(cancel);
        const std::size_t size = std::min(bytes.size() - done, entry_deflate::pieceSize);
        const bool last = done + size == bytes.size();
        DeflatedBytes piece = DeflatePiece(bytes.substr(done, size), last);
        result.data += piece.data;
        if (done == 0)
            result.text = piece.text;
        done += size;
    } while (done < bytes.size());
    result.data.shrink_to_fit(); // it waits, maybe long, to be written
    result.crc = Crc(bytes);
    result.size = bytes.size();
    return result;
}

std::string TakeSample(std::uint64_t size, const EntryReader& read) {
    if (size <= entry_sample::size) {
        std::string whole(static_cast<std::size_t>(size), '\0');
        read(0, whole.data(), whole.size());
        return whole;
    }
    // Each stretch is longer than a window, so every window lies inside its own stretch.
    const std::uint64_t stretch = size / entry_sample::windows;
    std::string sample(entry_sample::size, '\0');
    for (std::size_t i = 0; i < entry_sample::windows; ++i)
        read(i * stretch + stretch / 2 - entry_sample::windowSize / 2,
             sample.data() + i * entry_sample::windowSize, entry_sample::windowSize);
    return sample;
}

std::string TakeSample(std::string_view bytes) {
    return TakeSample(bytes.size(), [bytes](std::uint64_t offset, char* buffer, std::size_t size) {
        bytes.copy(buffer, size, static_cast<std::size_t>(offset));
    });
}

bool DeflatingPays(std::uint64_t original, std::uint64_t deflated) {
    return deflated * 100 <= original * 99;
}

} // namespace characters
