#pragma once

#include "characters/export/ExportSettings.h"
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/MemoryBudget.h"
#include "characters/work/WorkControl.h"
#include "characters/zip/PreparedEntry.h"
#include "characters/zip/ZipWriter.h"

#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace characters {

class IJpegEncoder;

// The keys (UsedNameKey) of the entry names one package has taken so far. Keys are only ever
// added, which lets each stem remember the first number that may still be free.
class CUsedEntryNames {
public:
    CUsedEntryNames(std::initializer_list<std::wstring> keys) : keys_(keys) {}

    const std::set<std::wstring>& Keys() const noexcept { return keys_; }

private:
    friend void MakeUniqueEntryName(std::wstring& name, CUsedEntryNames& usedNames);

    std::set<std::wstring> keys_;
    // Per lower-cased stem: every numbered key below this one is known to be taken.
    std::map<std::wstring, unsigned long long> nextNumbers_;
};

// How a picture went into the package, as the save did it.
struct PictureStorage {
    enum class Reencoded {
        no,     // the file's own bytes
        chosen, // as JPEG, since the settings do not keep originals
        format, // as JPEG, since a package cannot keep a picture of its format (IsPackageFormat)
    };
    Reencoded reencoded = Reencoded::no;
    // Re-encoded from an animated picture: only its first frame went in.
    bool firstFrameOnly = false;

    bool operator==(const PictureStorage&) const = default;
};

// Puts one picture of a character into the package being written: its file's own bytes, or a
// JPEG (shrunk to the box of `settings` when it exceeds it) with a ".mask" entry for its
// transparency; a ".mask" file already beside the picture travels with it. A picture whose format
// a package cannot keep (SniffPictureFormat; IsPackageFormat) is re-encoded even when the
// settings keep originals, fitted to the box when they say so; of an animated picture
// re-encoded only the first frame goes in. A re-encoded JPEG holds sRGB colours: a picture with
// an ICC profile is converted from it (ConvertToSrgb), after it is fitted. The entry gets a
// bare file name that no earlier entry of the package has taken, and `picturePath` becomes that
// name. `usedNames` holds the keys (UsedNameKey) of the names taken so far and gains the new one.
// Failures of decoding, encoding, file access and the archive propagate unchanged; the entries
// added before a failure stay in the archive.
void ExportPicture(CUsedEntryNames& usedNames, std::wstring& picturePath, CZipWriter& writer,
                   const ExportSettings& settings);

// ExportPicture in two halves. Preparing does the costly work (decoding, fitting, encoding,
// deflating what is encoded, choosing whether a kept file is deflated) without an archive or
// the used names, so pictures can be prepared on any thread and in any order; writing then
// picks the entry names and stores the bytes, in order. A file kept as it is, larger than a
// sample, is held by its name only and read while it is written (KeptFile), so a prepared
// picture holds at most what its decoding made: an encoded picture and its mask.
struct PreparedPicture {
    std::wstring name; // the entry's name before MakeUniqueEntryName
    PreparedEntry picture;
    std::optional<PreparedEntry> mask; // its ".mask" entry, when it has one
    PictureStorage storage = {};
    int quality = 0; // the JPEG quality it was re-encoded at; 0 when its file goes in as it is
};

// Failures propagate as ExportPicture's do; a set `cancel` (may be null) throws CCancelled
// from within the decoding, fitting, encoding or deflating of even one large picture, and from
// the wait for room in `budget`, which every decode reserves from first. A picture that is
// re-encoded gets its JPEG from `encoder` when one is given, within the same room.
PreparedPicture PreparePicture(const std::wstring& picturePath, const ExportSettings& settings,
                               const CCancelFlag* cancel = nullptr,
                               CMemoryBudget& budget = CMemoryBudget::Process(),
                               IJpegEncoder* encoder = nullptr);

// A kept file is read now (WritePreparedEntry, with `cancel` and `workers`); a failure to read
// it raises CFileFailure naming `picturePath`, a failure of the archive propagates unchanged.
void WritePreparedPicture(CUsedEntryNames& usedNames, std::wstring& picturePath, CZipWriter& writer,
                          const PreparedPicture& prepared, const CCancelFlag* cancel = nullptr,
                          unsigned workers = 1);

struct PictureToExport {
    std::wstring* path; // becomes the picture's entry name
    const ExportSettings* settings;
    PictureStorage* storage = nullptr; // when given, learns how the picture went in
    IJpegEncoder* encoder = nullptr;   // makes its JPEG, if it is re-encoded (PreparePicture)
};

// ExportPicture for each picture in turn, with the same entries in the same order and the same
// bytes, however many threads (`control.workers`) prepare them. `control.cancel` stops it with
// CCancelled; `control.progress` hears one step per picture written, named by its file name.
// The first failure in order propagates, after every thread has stopped; a picture that cannot
// be read or prepared fails as a CFileFailure naming its path as given. At most four times as
// many prepared pictures as threads wait to be written, and none holds a kept file's bytes, so the
// memory a save takes grows with the threads and the pictures they decode, not with the files
// it keeps. Returns the quality each picture was re-encoded at, in order, 0 for one kept as it
// is.
std::vector<int> ExportPictures(CUsedEntryNames& usedNames,
                                const std::vector<PictureToExport>& pictures, CZipWriter& writer,
                                const WorkControl& control);

// Raises CPackageTooLarge before a save starts when what is already known of its pictures goes
// past `limits`: an entry for each picture and for each mask file beside one, and `otherEntries`
// more; the bytes of every picture kept as it is and of its mask. Re-encoded pictures are known
// only as they are written, where the writer stops at the same limits.
void CheckPackageRoom(const std::vector<PictureToExport>& pictures, std::uint64_t otherEntries,
                      const ArchiveLimits& limits);

// The key an entry name occupies in the used-name set: its stem (the name without the part
// from its last '.' on), with A-Z lower-cased. Keying on the stem keeps a picture's mask entry
// free too. The package writer seeds the set with UsedNameKey(L"description.txt").
std::wstring UsedNameKey(const std::wstring& entryName);

// Leaves `name` as it is when its key is free, otherwise appends " (2)", " (3)", ... to its stem
// until the key is free; either way the key is added to `usedNames`. Letter case is kept.
// The search for a number is linear in the names taken over the whole package.
void MakeUniqueEntryName(std::wstring& name, CUsedEntryNames& usedNames);

struct FittedSize {
    int width;
    int height;
    bool operator==(const FittedSize&) const = default;
};

// The size that fits a picture exceeding the box into it, aspect ratio kept, at least one pixel
// each way.
FittedSize FitSize(const CFreeImageBitmap& picture, int maxWidth, int maxHeight);
FittedSize FitSize(std::uint64_t width, std::uint64_t height, int maxWidth, int maxHeight);

// The largest scale of a JPEG decoder (1, 2, 4 or 8) at which a picture of this size still
// decodes to at least `fitted` each way.
unsigned JpegScale(std::uint64_t width, std::uint64_t height, const FittedSize& fitted);

} // namespace characters
