#pragma once

#include "characters/pictures/io/FreeImageIO.h"

#include <ostream>

namespace characters {

class CCancelFlag;

// Lets the codec library encode straight into a byte stream (in practice a std::stringstream),
// so pictures never pass through temporary files. Write-only: reading raises. Failures raise
// std::runtime_error, or Boost's numeric overflow exceptions for positions out of range. Every
// write first checks `cancel` (may be null) and throws CCancelled once it is set.
class CFreeImageIOOstream final : public IFreeImageIO {
public:
    // The stream and the flag are not owned and must outlive the adapter.
    explicit CFreeImageIOOstream(std::ostream& target, const CCancelFlag* cancel = nullptr) noexcept
        : stream_(&target), cancel_(cancel) {}

    unsigned Read(void* buffer, unsigned size, unsigned count) override;
    unsigned Write(const void* buffer, unsigned size, unsigned count) override;
    int Seek(long offset, int origin) override;
    long Tell() override;

private:
    std::ostream* stream_;
    const CCancelFlag* cancel_;
};

} // namespace characters
