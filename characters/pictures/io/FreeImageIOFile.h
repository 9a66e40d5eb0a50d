#pragma once

#include "characters/pictures/io/FreeImageIO.h"

#include <cstdio>
#include <memory>
#include <string>

namespace characters {

class CCancelFlag;

// Lets the codec library decode a file through our own reads, so that a cancel reaches a decoder
// in the middle of a large picture: every read first checks the flag and throws CCancelled once
// it is set, which the bridge keeps and the decoder sees as the end of the file. Read-only:
// writing raises.
class CFreeImageIOFile final : public IFreeImageIO {
public:
    // Opens the file (the UTF-8 of the wide path); raises CPictureRefusal::Damaged when it
    // cannot be opened: the gate let it through, so it has gone bad since. `cancel` may be null and
    // must outlive the adapter.
    CFreeImageIOFile(const std::wstring& path, const CCancelFlag* cancel);

    unsigned Read(void* buffer, unsigned size, unsigned count) override;
    unsigned Write(const void* buffer, unsigned size, unsigned count) override;
    int Seek(long offset, int origin) override;
    long Tell() override;

private:
    struct FileCloser {
        void operator()(std::FILE* file) const noexcept {
            (void)std::fclose(file); // read-only: nothing is lost when closing fails
        }
    };
    std::unique_ptr<std::FILE, FileCloser> file_;
    const CCancelFlag* cancel_;
};

} // namespace characters
