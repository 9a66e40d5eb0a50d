#include "display/StoredPreview.h"

#include "characters/export/PictureExport.h"
#include "characters/files/Filesystem.h"
#include "characters/files/WorkingFolders.h"
#include "characters/pictures/Masks.h"
#include "characters/pictures/MemoryBudget.h"
#include "characters/work/CancelFlag.h"
#include "characters/work/Cancelled.h"
#include "characters/zip/Deflate.h"
#include "characters/zip/PreparedEntry.h"
#include "display/PictureForDisplay.h"

#include <QImageIOHandler>
#include <QImageReader>
#include <boost/filesystem/operations.hpp>
#include <climits>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <variant>
#include <zlib.h>

namespace fs = boost::filesystem;

namespace {

// The bytes of a whole file.
std::string ReadFile(const std::wstring& path) {
    std::ifstream input(characters::NativePath(path), std::ios::binary);
    input.exceptions(std::ios::badbit);
    if (!input)
        throw std::ios_base::failure("open");
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream output(characters::NativePath(path), std::ios::binary);
    output.exceptions(std::ios::failbit | std::ios::badbit);
    output.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    output.close();
}

// What a deflated entry unpacks to, checked as an archive reader checks it.
std::string Inflate(const characters::DeflatedBytes& deflated) {
    if (deflated.size > UINT_MAX || deflated.data.size() > UINT_MAX)
        throw std::runtime_error("inflate");
    std::string bytes(static_cast<std::size_t>(deflated.size), '\0');
    z_stream stream{};
    if (inflateInit2(&stream, characters::entry_deflate::windowBits) != Z_OK)
        throw std::runtime_error("inflate");
    // zlib only reads through next_in.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data.data()));
    stream.avail_in = static_cast<uInt>(deflated.data.size());
    stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
    stream.avail_out = static_cast<uInt>(bytes.size());
    const int result = inflate(&stream, Z_FINISH);
    const uLong produced = stream.total_out;
    (void)inflateEnd(&stream); // the outcome is known already; ending frees memory only
    if (result != Z_STREAM_END || produced != bytes.size() ||
        crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()),
              static_cast<uInt>(bytes.size())) != deflated.crc)
        throw std::runtime_error("inflate");
    return bytes;
}

// The bytes an entry held in memory unpacks to.
std::string Content(const characters::PreparedEntry& entry) {
    if (const auto* stored = std::get_if<characters::StoredBytes>(&entry))
        return stored->data;
    return Inflate(std::get<characters::DeflatedBytes>(entry));
}

// Puts the file an entry unpacks to at `target`.
void Unpack(const characters::PreparedEntry& entry, const std::wstring& target) {
    if (const auto* kept = std::get_if<characters::KeptFile>(&entry))
        fs::copy_file(characters::ToPath(kept->path), characters::ToPath(target));
    else
        WriteFile(target, Content(entry));
}

// The bytes the archive gives the entry.
std::uint64_t StoredSize(const characters::PreparedEntry& entry,
                         const characters::CCancelFlag* cancel) {
    if (const auto* stored = std::get_if<characters::StoredBytes>(&entry))
        return stored->data.size();
    if (const auto* deflated = std::get_if<characters::DeflatedBytes>(&entry))
        return deflated->data.size();
    const auto& kept = std::get<characters::KeptFile>(entry);
    if (kept.method == characters::EntryMethod::stored)
        return fs::file_size(characters::ToPath(kept.path));
    // Deflated only as it is written: a file deflate shrinks (a BMP, say) is rarely large.
    return characters::Deflate(ReadFile(kept.path), cancel).data.size();
}

// Whether the entry is the file's own bytes.
bool IsFile(const characters::PreparedEntry& entry, const std::wstring& path) {
    if (const auto* kept = std::get_if<characters::KeptFile>(&entry))
        return kept->path == path;
    const std::string content = Content(entry);
    return fs::file_size(characters::ToPath(path)) == content.size() && ReadFile(path) == content;
}

// The form Qt scales smoothly and right, as for the thumbnails: palettes and 16-bit colour with
// alpha are not.
QImage ForScaling(const QImage& picture) {
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    return picture.format() == format ? picture : picture.convertToFormat(format);
}

// Whatever the preview area's size, it never needs more pixels than the cap: a picture held at
// its full size could take hundreds of megabytes, and scaling it for each paint would stall the
// window.
QImage WithinCap(const QImage& picture, const QSize& cap) {
    if (picture.isNull() || (picture.width() <= cap.width() && picture.height() <= cap.height()))
        return picture;
    return ForScaling(picture).scaled(cap, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A JPEG larger than the cap is decoded at a fraction of its size, as the thumbnails are; every
// other picture as the program decodes any picture it shows.
QImage LoadWithin(const std::wstring& path, const QSize& cap, QSize& size) {
    if (!characters::FindMaskBeside(path)) {
        QImageReader reader;
        PreparePictureReader(reader, path);
        const QSize stored = reader.size();
        const bool turned = reader.transformation() & QImageIOHandler::TransformationRotate90;
        const QSize upright = turned ? stored.transposed() : stored;
        if (stored.isValid() && reader.format() == "jpeg" &&
            (upright.width() > cap.width() || upright.height() > cap.height())) {
            const QSize wanted = upright.scaled(cap, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
            reader.setScaledSize(turned ? wanted.transposed() : wanted);
            unsigned scale = 1;
            while (scale < 8 && upright.width() / (2 * static_cast<int>(scale)) >= wanted.width() &&
                   upright.height() / (2 * static_cast<int>(scale)) >= wanted.height())
                scale *= 2;
            const characters::CMemoryReservation room = ReserveDecodeRoom(path, scale);
            size = upright;
            return WithinCap(reader.read(), cap);
        }
    }
    const QImage image = LoadPictureForDisplay(path);
    size = image.size();
    return WithinCap(image, cap);
}

// A picture within the cap is decoded exactly as LoadPictureForDisplay decodes it; a larger one
// may be decoded at a fraction of its size, as it is shrunk for the screen anyway.
void Decode(PreviewPicture& picture, const std::wstring& path, const QSize& cap) {
    try {
        picture.image = LoadWithin(path, cap, picture.size);
    } catch (...) {
        picture.failure = std::current_exception();
    }
}

// A private folder, removed with everything in it when the preview is done with it.
class CScratchFolder {
public:
    explicit CScratchFolder(const std::wstring& base)
        : path_(characters::CreateUniqueFolder(L"preview", L"", base)) {
        if (path_.empty())
            throw std::runtime_error("create temp folder");
    }
    ~CScratchFolder() { characters::RemoveFolder(path_, true); }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;

    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
};

} // namespace

PreviewPicture PreviewStored(const std::wstring& picturePath,
                             const characters::ExportSettings& settings,
                             const std::wstring& scratchFolder, const QSize& cap,
                             const characters::CCancelFlag* cancel) {
    const characters::PreparedPicture prepared =
        characters::PreparePicture(picturePath, settings, cancel);
    characters::ThrowIfCancelled(cancel);

    PreviewPicture picture;
    picture.kept = IsFile(prepared.picture, picturePath);
    picture.masked = prepared.mask.has_value();
    picture.quality = picture.kept ? 0 : prepared.quality;
    picture.bytes = StoredSize(prepared.picture, cancel) +
                    (prepared.mask ? StoredSize(*prepared.mask, cancel) : 0);

    // Under the entries' own names, so that the mask lies where an unpacked package has it.
    const CScratchFolder folder(scratchFolder);
    const std::wstring entry = folder.Path() + L"/" + prepared.name;
    Unpack(prepared.picture, entry);
    if (prepared.mask)
        Unpack(*prepared.mask, characters::GetMaskPath(entry));
    characters::ThrowIfCancelled(cancel);
    Decode(picture, entry, cap);
    return picture;
}

PreviewPicture PreviewOriginal(const std::wstring& picturePath, const QSize& cap,
                               const characters::CCancelFlag* cancel) {
    characters::ThrowIfCancelled(cancel);
    PreviewPicture picture;
    boost::system::error_code error;
    const std::uintmax_t size = fs::file_size(characters::ToPath(picturePath), error);
    picture.bytes = error ? 0 : size;
    if (const std::optional<std::wstring> mask = characters::FindMaskBeside(picturePath)) {
        picture.masked = true;
        const std::uintmax_t maskSize = fs::file_size(characters::ToPath(*mask), error);
        picture.bytes += error ? 0 : maskSize;
    }
    Decode(picture, picturePath, cap);
    return picture;
}
