/*
 * Gives each test its own folder under the system temporary directory, together with helpers that
 * write and read files in it. The constructor creates a uniquely named folder, and WriteFile and
 * operator/ resolve paths below it. The destructor first restores permissions through
 * MakeWritable, so that remove_all can delete entries a test made read-only.
 */
#include "support/ScratchFolder.h"

#include "characters/files/Filesystem.h"

#include <boost/filesystem/fstream.hpp>
#include <boost/filesystem/operations.hpp>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

namespace fs = boost::filesystem;

namespace testing_support {

namespace {

// Tests make folders read-only on purpose; open them up again so cleanup cannot fail on them.
void MakeWritable(const fs::path& root) {
    boost::system::error_code ec;
    // symlink_status does not follow links, so a root that is a link is left alone; inside the
    // walk, links get no chmod either.
    if (!fs::is_directory(fs::symlink_status(root, ec)))
        return;
    ::chmod(root.c_str(), 0700);
    // The root is opened before the walk so the iterator can list it; an error ends the walk
    // quietly instead of throwing during cleanup.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const auto status = it->symlink_status(ec);
        if (fs::is_directory(status))
            ::chmod(it->path().c_str(), 0700);
        else if (fs::is_regular_file(status))
            ::chmod(it->path().c_str(), 0600);
    }
}

} // namespace

ScratchFolder::ScratchFolder() {
    characters::InitializeFilesystem();
    // mkdtemp replaces the trailing XXXXXX in place, which needs a writable, zero-terminated
    // buffer rather than the string's own data.
    std::string pattern = (fs::temp_directory_path() / "velmora-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = fs::path(buffer.data());
}

ScratchFolder::~ScratchFolder() {
    MakeWritable(path_);
    boost::system::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    fs::remove_all(path_, ec);
}

std::wstring ScratchFolder::operator/(const std::wstring& relative) const {
    return (path_ / fs::path(relative)).wstring();
}

std::wstring ScratchFolder::WriteFile(const std::wstring& relative,
                                      const std::string& bytes) const {
    const fs::path target = path_ / fs::path(relative);
    fs::create_directories(target.parent_path());
    fs::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing first means a failed flush also shows in the stream state checked next.
    out.close();
    if (!out)
        throw std::runtime_error("cannot write test file " + target.string());
    return target.wstring();
}

std::string ReadFileBytes(const fs::path& path) {
    fs::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read test file " + path.string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string IncompressibleBytes(std::size_t size, unsigned seed) {
    // A fixed seed gives the same bytes on every run, and evenly spread random bytes leave deflate
    // nothing to shrink.
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes)
        byte = static_cast<char>(generator() & 0xFF);
    return bytes;
}

} // namespace testing_support
