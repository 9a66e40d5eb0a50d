#pragma once

#include "characters/character/Pose.h"
#include "characters/export/ExportSettings.h"
#include "characters/export/PictureExport.h"
#include "characters/work/WorkControl.h"

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

class CCharacterDocument;
class QWidget;

// Whether a save with `settings` leaves `pose` out: always when its picture is missing, and when
// its picture cannot be decoded, unless the pictures are stored as they are and a package can
// keep its format (characters::SniffPictureFormat): such a picture goes in unchanged.
bool LeavesOut(const characters::CPose& pose, const characters::ExportSettings& settings);

// Writes the document's character as a package at `packagePath`. The archive is built in a
// temporary file beside the target and moved over it only once it is complete and flushed to
// the disk, so a failure leaves no new file behind and any earlier package at the path
// untouched. Where the file system allows, the temporary file has no name until the package is
// complete, so even a save that is killed leaves nothing; elsewhere it is named
// ".NAME.XXXXXX.saving", and such files that no running save holds are removed by the next save
// in that folder. Throws on failure, a characters::CFileFailure naming the picture or else the
// package that failed; never changes the document. The poses LeavesOut names are left out, and
// an avatar that cannot be decoded goes in as it is, since it cannot be shrunk.
//
// A package that is replaced keeps its permissions and group. When the path is a symbolic link,
// or a chain of them, the file it finally leads to is replaced and the link stays as it is; a
// link that leads to nothing gets that file created.
//
// The rename is flushed as well. When only that last step fails, the path already holds the new
// package, but the failure is still thrown: the save might not survive a crash.
//
// `control` may cancel the save (CCancelled is thrown and the path is as it was), reports one
// step per picture and says how many threads prepare the pictures. The document must not change
// while the save runs; the save only reads it, from the calling thread and its workers.
//
// `verify`, when given, looks at the complete archive (at a path that reads it, not the
// package's) before it takes the package's place; what it throws fails the save as any other
// failure does, and nothing is renamed into place.
//
// `stored`, when given, learns how each picture went in, as the save did it, in the order it
// writes them: the avatar first, then each pose it does not leave out.
//
// A package size limit in the document's settings (PackageSizeLimit) lowers the quality of the
// pose pictures the save re-encodes until the package keeps within it (CQualitySearch); a
// package that cannot, even at the lowest quality, fails with CPackageOverBudget (named as the
// package's failure). Returns the quality each picture went in at, in the package's order (the
// avatar, then each pose not left out), 0 for one whose file goes in as it is.
using PackageVerifier =
    std::function<void(const std::wstring& archivePath, const characters::CCancelFlag* cancel)>;
std::vector<int> WritePackage(const std::wstring& packagePath, const CCharacterDocument& document,
                              const characters::WorkControl& control = {},
                              const PackageVerifier& verify = {},
                              std::vector<characters::PictureStorage>* stored = nullptr);

// Asks, in one question naming them, before a save leaves out the poses it cannot store
// (LeavesOut): true when there are none, or when the user agrees.
bool ConfirmLeftOut(QWidget* owner, const CCharacterDocument& document);

// Asks before replacing a file that exists at `packagePath`: true when the save may go ahead.
// A failure of the existence test itself (other than a missing file) is thrown as a
// characters::CFileFailure naming the package. The whole save for the user, questions and all,
// is CDocumentOperation::Save.
bool ConfirmReplace(QWidget* owner, const std::wstring& packagePath);

// How saving flushes a file or folder to the disk: ::fsync, unless a test puts a failing or
// recording stand-in in its place. Returns the one replaced; nullptr puts ::fsync back.
using SyncFunction = int (*)(int fd);
SyncFunction SetSyncForTesting(SyncFunction replacement);

// How saving opens the unnamed file it writes a package into (`open` with O_TMPFILE): ::open,
// unless a test puts a failing stand-in in its place. Returns the one replaced; nullptr puts
// ::open back.
using UnnamedOpenFunction = int (*)(const char* folder, int flags, mode_t mode);
UnnamedOpenFunction SetUnnamedOpenForTesting(UnnamedOpenFunction replacement);
