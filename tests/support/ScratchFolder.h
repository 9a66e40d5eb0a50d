#pragma once

#include <boost/filesystem/path.hpp>
#include <string>

namespace testing_support {

// A fresh folder for one test, removed with everything in it (read-only entries included)
// when the test ends. Tests never share one.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const boost::filesystem::path& Path() const { return path_; }
    std::wstring WidePath() const { return path_.wstring(); }
    // The wide path of an entry below the folder; `relative` uses '/' separators.
    std::wstring operator/(const std::wstring& relative) const;

    // Creates the file with its parent folders and returns its wide path.
    std::wstring WriteFile(const std::wstring& relative, const std::string& bytes) const;

private:
    boost::filesystem::path path_;
};

// The whole content of a file; throws when it cannot be read.
std::string ReadFileBytes(const boost::filesystem::path& path);

// Deterministic bytes that deflate cannot shrink, for filling archives and streams.
std::string IncompressibleBytes(std::size_t size, unsigned seed = 1);

} // namespace testing_support
