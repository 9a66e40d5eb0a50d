#pragma once

#include <exception>
#include <string>

namespace characters {

// What keeps a picture of the character from being shown, kept with the pose or the avatar it
// belongs to. A package is opened with everything it holds, even what the program cannot decode,
// so that nothing of it is lost without the user knowing.
struct PictureTrouble {
    enum class Kind {
        none,
        // There is no file to take: the package does not hold it, or the name names none.
        missing,
        // The file is there, but no decoder of the program reads it: it can be stored as it is,
        // never re-encoded.
        unshowable,
    };
    Kind kind = Kind::none;
    // Why: a CFileFailure naming the file at fault (the picture, or the mask beside it). Null for
    // none.
    std::exception_ptr cause;

    explicit operator bool() const noexcept { return kind != Kind::none; }
};

// The picture at `path` as the gate in front of the decoders (CheckPicture) sees it, and the mask
// beside it likewise: none when both may be decoded. Only their headers are read.
PictureTrouble JudgePicture(const std::wstring& path);

// A picture at `path` that turned out not to decode after all, for `cause`; a cause that names
// its file already is kept as it is, and none at all counts as the decoder's failure to load.
PictureTrouble UnshowablePicture(const std::wstring& path, const std::exception_ptr& cause);

} // namespace characters
