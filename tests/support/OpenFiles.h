#pragma once

#include <boost/filesystem/path.hpp>
#include <sys/types.h>

namespace testing_support {

// Whether the process has a file open right inside `folder`, a file without a name included
// (the system shows it as "FOLDER/#INODE (deleted)"): how a test tells that a save is writing
// when nothing new shows in the folder. False once the process is gone.
bool HasFileOpenIn(pid_t process, const boost::filesystem::path& folder);

} // namespace testing_support
