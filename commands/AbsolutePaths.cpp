/*
 * Turns a path from the command line into an absolute path against the current folder with "." and
 * ".." removed, refusing an empty one with a std::runtime_error.
 */
#include "commands/AbsolutePaths.h"

#include "characters/files/Filesystem.h"

#include <boost/filesystem/operations.hpp>
#include <stdexcept>

std::wstring MakeAbsolute(const std::wstring& path) {
    return characters::FromPath(
        boost::filesystem::absolute(characters::ToPath(path)).lexically_normal());
}

std::wstring AbsolutePath(const std::wstring& path, const char* what) {
    if (path.empty())
        throw std::runtime_error(std::string("empty ") + what + " path");
    return MakeAbsolute(path);
}
