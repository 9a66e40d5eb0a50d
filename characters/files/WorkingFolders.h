#pragma once

#include "characters/files/FolderLock.h"

#include <functional>
#include <string>
#include <string_view>

// Where opened packages are unpacked: one private product folder under the system temporary
// folder, holding one freshly created working folder per document. Paths are wide strings in
// memory and UTF-8 at the OS; the separator added is '/', and both '\' and '/' are recognised
// wherever a separator is looked for.
namespace characters {

// The system temporary folder (TMPDIR or its fallbacks) ending with '/'; empty when there is
// no usable one. A folder the environment names that does not exist yet is created, with
// every missing parent, mode 0700.
std::wstring GetSystemTempPath();

// Everything before the last '\' or '/'; empty for a path without a separator. A trailing
// separator counts: the parent of "a/b/" is "a/b".
std::wstring GetParentFolder(const std::wstring& path);

// Creates the folder and every missing parent; true when it is a folder afterwards.
bool CreateFolderPath(const std::wstring& path);

// Deletes the folder's entries (sub-folders only when `recursive`) and then the folder itself.
// Silent: whatever cannot be deleted stays, together with every folder above it. Symbolic links
// are removed themselves and never followed. Nesting is no limit, however long the paths inside
// grow.
void RemoveFolder(const std::wstring& path, bool recursive) noexcept;

// The product folder of this user under `tempRoot`, ending with '/': "<tempRoot>/Velmora/" when
// that is (or can be made) a real folder owned by the current user with mode 0700, otherwise a
// per-user sibling ("Velmora-<uid>", "Velmora-<uid>-1", ...). Missing parents are created with
// mode 0700 too. Never cached. Empty when `tempRoot` is empty or no safe folder can be had.
std::wstring SelectProductTempFolder(const std::wstring& tempRoot);

// Removes the folder when it is empty, as the product folder should be once its last working
// folder is gone, so that no empty folder is left in the temporary folder. Silent: a folder
// with anything in it, or a symbolic link, stays.
void RemoveFolderIfEmpty(const std::wstring& path) noexcept;

// SelectProductTempFolder over GetSystemTempPath(), with the system folder read on the first
// call only. The chosen folder is checked again (and re-created or replaced) on every call.
std::wstring GetProductTempFolder();

// Creates a new private folder (mode 0700) in `baseFolder` (the system temporary folder when
// empty) and returns its path without a trailing separator. The first candidate is
// name + suffix, the next ones name + 1, 2, ... + suffix, at most 999 in all. Only a folder this
// call has just created is returned: existing folders, files and symbolic links are passed over.
// Empty when no candidate could be created.
std::wstring CreateUniqueFolder(const std::wstring& name, const std::wstring& suffix,
                                const std::wstring& baseFolder);

// CreateUniqueFolder without a suffix, for a folder in use until `lock` lets go: the folder is
// locked before it is returned, so a sweep of another process (RemoveAbandonedFolders) never
// takes it. Empty when no candidate could be created and locked.
std::wstring CreateHeldFolder(const std::wstring& name, const std::wstring& baseFolder,
                              CFolderLock& lock);

// Removes, with everything in them, the folders in `baseFolder` named `name` or `name` followed
// by digits (the names CreateHeldFolder gives) that are real folders of the current user and that
// nobody holds: those that processes now gone left behind, however they ended. A folder held by
// a running process, this one included, stays. Silent: what cannot be removed stays.
void RemoveAbandonedFolders(const std::wstring& baseFolder, const std::wstring& name) noexcept;

// RemoveAbandonedFolders for the folders whose names, as the system gives them, `isLeftover`
// accepts: those of another kind of folder that its process holds while it uses it. The folder
// is listed once.
void RemoveAbandonedFolders(const std::wstring& baseFolder,
                            const std::function<bool(std::string_view)>& isLeftover) noexcept;

} // namespace characters
