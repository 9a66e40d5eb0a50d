#pragma once

#include "characters/pictures/io/FreeImageIO.h"

#include <string>

namespace characters {

class CCancelFlag;

// The codec's BMP decoder reads only the 40-byte info header (and the OS/2 ones), and refuses
// run-length data whose runs reach past the end of a row, yet both are common: image editors
// write the 108 and 124-byte headers by default, and some pad every compressed row to a multiple
// of four pixels. The screen's decoder reads them all, so a picture the wizard shows could not
// be saved. This presents such a file to the codec as the same picture in the form it reads: the
// short header, with the colour masks after it, or the run-length rows already expanded. Any
// other file passes through unchanged, and so does anything this cannot make sense of, for the
// decoder to judge.
class CBmpRepairIO final : public IFreeImageIO {
public:
    // Reads the headers, and all of a run-length picture, through `source`, which must outlive
    // this object; its failures (a cancel among them) reach the caller unchanged. `cancel` (may
    // be null) is checked while a run-length picture is expanded and on every read of it,
    // throwing CCancelled.
    explicit CBmpRepairIO(IFreeImageIO& source, const CCancelFlag* cancel = nullptr);

    // True for a picture of 32 bits a pixel whose header gives no alpha mask: the fourth byte
    // is only padding, as the screen's decoder takes it, while the codec would read it as alpha.
    bool IsOpaque() const noexcept { return opaque_; }

    unsigned Read(void* buffer, unsigned size, unsigned count) override;
    unsigned Write(const void* buffer, unsigned size, unsigned count) override;
    int Seek(long offset, int origin) override;
    long Tell() override;

private:
    long Length() const { return static_cast<long>(head_.size()) + (sourceLength_ - tailStart_); }

    IFreeImageIO& source_;
    // The file as presented: these bytes first, then the source's bytes from tailStart_ on.
    std::string head_;
    long tailStart_ = 0;
    long sourceLength_ = 0;
    long position_ = 0;
    // Where the source stands, -1 when not known.
    long sourcePosition_ = -1;
    bool opaque_ = false;
    const CCancelFlag* cancel_;
};

} // namespace characters
