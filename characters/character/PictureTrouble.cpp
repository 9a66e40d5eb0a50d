#include "characters/character/PictureTrouble.h"

#include "characters/character/Exception.h"
#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/pictures/Masks.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/pictures/gate/PictureFormats.h"

#include <boost/filesystem/operations.hpp>
#include <optional>
#include <stdexcept>

namespace characters {

namespace {

std::exception_ptr Naming(const std::wstring& path, std::exception_ptr cause) {
    return std::make_exception_ptr(CFileFailure(path, std::move(cause)));
}

// The gate's refusal of the file, if it refuses it.
std::exception_ptr GateFailure(const std::wstring& path) {
    try {
        CheckPicture(path);
        return nullptr;
    } catch (const std::runtime_error&) {
        return Naming(path, std::current_exception());
    }
}

} // namespace

PictureTrouble JudgePicture(const std::wstring& path) {
    // The system would read such a name only up to the NUL, which is another file.
    if (path.find(L'\0') != std::wstring::npos)
        return {.kind = PictureTrouble::Kind::missing,
                .cause = Naming(
                    path, std::make_exception_ptr(CException("the name holds a NUL character")))};
    // The gate says why there is no file to read: it is missing, or a folder, or out of reach.
    boost::system::error_code error;
    if (!boost::filesystem::is_regular_file(boost::filesystem::status(ToPath(path), error)))
        return {.kind = PictureTrouble::Kind::missing, .cause = GateFailure(path)};
    std::exception_ptr failure = GateFailure(path);
    if (!failure) {
        if (const std::optional<std::wstring> mask = FindMaskBeside(path))
            failure = GateFailure(*mask);
    }
    if (!failure)
        return {};
    return {.kind = PictureTrouble::Kind::unshowable, .cause = std::move(failure)};
}

PictureTrouble UnshowablePicture(const std::wstring& path, const std::exception_ptr& cause) {
    if (!cause) // the decoder's own word for a picture it could not read
        return {.kind = PictureTrouble::Kind::unshowable,
                .cause = Naming(path, std::make_exception_ptr(CPictureRefusal::Damaged()))};
    try {
        std::rethrow_exception(cause);
    } catch (const CFileFailure&) {
        return {.kind = PictureTrouble::Kind::unshowable, .cause = cause};
    } catch (...) {
        return {.kind = PictureTrouble::Kind::unshowable, .cause = Naming(path, cause)};
    }
}

} // namespace characters
