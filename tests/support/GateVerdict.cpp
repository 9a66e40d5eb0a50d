/*
 * Runs the picture gate on a path. Whatever it throws, std or not, is wrapped with the path as a
 * CFileFailure and rendered as the user's failure text.
 */
#include "support/GateVerdict.h"

#include "app/MessageText.h"
#include "characters/files/FileFailure.h"
#include "characters/pictures/gate/PictureFormats.h"

#include <exception>

namespace testing_support {

std::wstring GateVerdict(const std::wstring& path) {
    try {
        characters::CheckPicture(path);
        return L"(let through)";
    } catch (...) {
        return FailureCause(
            std::make_exception_ptr(characters::CFileFailure(path, std::current_exception())));
    }
}

} // namespace testing_support
