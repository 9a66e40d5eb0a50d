#pragma once

#include "characters/work/Cancelled.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace characters {

// A failure on one file the user named, raised where the file is known around the failure as it
// was, so that the user can be told which file failed and why. Its text is the failure's own.
class CFileFailure : public std::runtime_error {
public:
    CFileFailure(std::wstring path, std::exception_ptr cause)
        : std::runtime_error(TextOf(cause)), path_(std::move(path)), cause_(std::move(cause)) {}

    const std::wstring& Path() const noexcept { return path_; }
    const std::exception_ptr& Cause() const noexcept { return cause_; }

private:
    static std::string TextOf(const std::exception_ptr& cause) {
        try {
            std::rethrow_exception(cause);
        } catch (const std::exception& error) {
            return error.what();
        } catch (...) {
            return "unknown failure";
        }
    }

    std::wstring path_;
    std::exception_ptr cause_;
};

// Runs `step`, raising any failure of it as a CFileFailure naming `path`. A cancel is no failure
// and passes unchanged, and so does a failure that names its file already: the innermost file
// known is the one to tell.
template <typename Step>
decltype(auto) NamingFile(const std::wstring& path, Step&& step) {
    try {
        return std::forward<Step>(step)();
    } catch (const CCancelled&) {
        throw;
    } catch (const CFileFailure&) {
        throw;
    } catch (...) {
        throw CFileFailure(path, std::current_exception());
    }
}

} // namespace characters
