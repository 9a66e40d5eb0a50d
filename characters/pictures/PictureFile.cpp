#include "characters/pictures/PictureFile.h"

#include "characters/files/Filesystem.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/work/CancelFlag.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <ios>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace characters {

namespace {

// The start read first; a JPEG's metadata before its frame header rarely takes more. Each
// further attempt reads four times as much.
constexpr std::uint64_t firstPart = std::uint64_t{64} << 10;
// Past this much without a declared size, the bytes are let go and the gate reads the file as a
// stream instead, so that no more than this is held before the cost is known.
constexpr std::uint64_t largestStart = std::uint64_t{1} << 20;
// The rest is read in parts of this size, with a look at the cancel flag between them.
constexpr std::uint64_t restPart = std::uint64_t{4} << 20;

} // namespace

CPictureFile::CPictureFile(const std::wstring& path) : path_(path) {
    // Opening a pipe or a device could wait forever, and none of them holds a picture.
    struct stat status {};
    const std::string native = NativePath(path);
    if (::stat(native.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        throw CPictureRefusal::NotAPicture();
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        throw CPictureRefusal::NotAPicture();
    file_.reset(::fdopen(fd, "rb"));
    if (!file_) {
        (void)::close(fd); // only opened to read
        throw CPictureRefusal::NotAPicture();
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        throw CPictureRefusal::NotAPicture();
    size_ = static_cast<std::uint64_t>(status.st_size);

    for (std::uint64_t part = firstPart;; part *= 4) {
        const std::uint64_t wanted = std::min(part, size_);
        ReadUpTo(wanted, nullptr);
        if (bytes_.size() >= size_ || bytes_.size() < wanted) {
            // All of it is in already (a file that shrank since it was opened ends here too):
            // the whole gate judges it.
            header_ = CheckPicture(bytes_);
            checked_ = true;
            return;
        }
        if (const std::optional<PictureHeader> declared = ReadPictureHeader(bytes_)) {
            header_ = *declared;
            break;
        }
        if (bytes_.size() >= largestStart) {
            bytes_ = {};
            header_ = CheckPicture(path);
            break;
        }
    }
    if (header_.Pixels() > maxPicturePixels)
        throw CPictureRefusal::TooLarge(header_.width, header_.height, maxPicturePixels);
}

void CPictureFile::ReadUpTo(std::uint64_t length, const CCancelFlag* cancel) {
    const std::size_t wanted = static_cast<std::size_t>(length);
    std::size_t have = bytes_.size();
    if (wanted <= have)
        return;
    bytes_.resize(wanted);
    while (have < wanted) {
        ThrowIfCancelled(cancel);
        const std::size_t part =
            static_cast<std::size_t>(std::min<std::uint64_t>(wanted - have, restPart));
        const ssize_t got =
            ::pread(::fileno(file_.get()), bytes_.data() + have, part, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::ios_base::failure("read picture",
                                         std::error_code(errno, std::system_category()));
        if (got == 0)
            break; // shorter than it was: the gate finds out what is missing
        have += static_cast<std::size_t>(got);
    }
    bytes_.resize(have);
}

bool CPictureFile::IsHeldWhole() const noexcept {
    switch (header_.format) {
    case PictureFormat::jpeg:
    case PictureFormat::gif:
    case PictureFormat::webp:
    case PictureFormat::heif:
    case PictureFormat::avif:
        return true;
    case PictureFormat::png:
    case PictureFormat::bmp:
    case PictureFormat::tiff:
        break;
    }
    return checked_ && bytes_.size() >= size_;
}

std::uint64_t CPictureFile::HeldSize() const noexcept {
    return IsHeldWhole() ? size_ : 0;
}

void CPictureFile::ReadRest(const CCancelFlag* cancel) {
    if (checked_)
        return;
    if (IsHeldWhole()) {
        bytes_.reserve(static_cast<std::size_t>(size_));
        ReadUpTo(size_, cancel);
        header_ = CheckPicture(bytes_);
    } else {
        ThrowIfCancelled(cancel);
        bytes_ = {};
        header_ = CheckPicture(path_);
    }
    checked_ = true;
}

void CPictureFile::Release() noexcept {
    bytes_ = {};
}

} // namespace characters
