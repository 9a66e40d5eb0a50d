#include "fuzz/FuzzEntries.h"

#include "app/CharacterDocument.h"
#include "app/DescriptionLoad.h"
#include "app/PackageOpen.h"
#include "app/PackageSave.h"
#include "characters/description/Description.h"
#include "characters/export/PictureExport.h"
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "characters/files/WorkingFolders.h"
#include "characters/pictures/FreeImageBitmap.h"
#include "characters/pictures/Masks.h"
#include "characters/pictures/PictureFile.h"
#include "characters/pictures/gate/PictureFormats.h"
#include "characters/zip/ZipOperations.h"
#include "characters/zip/ZipReader.h"
#include "characters/zip/ZipWriter.h"
#include "display/PictureForDisplay.h"

#include <FreeImage.h>
#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <csetjmp>
#include <cstdio>
#include <exception>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <set>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <vector>
// After <cstdio>, which it needs.
#include <jerror.h>
#include <jpeglib.h>

namespace fs = boost::filesystem;

namespace velmora_fuzz {

namespace {

// Pictures the gate lets through that are larger than this take seconds each under the
// sanitizers; the picture work leaves them out to keep the fuzzer's pace. Those beyond the gate
// still go through, to be refused.
constexpr std::uint64_t fuzzedPixels = std::uint64_t{1} << 20;

// The JPEGs whose scans are compared with the decoder's are decoded scan by scan up to this size.
constexpr std::uint64_t fuzzedScanPixels = std::uint64_t{1} << 16;

// A private folder for one input, removed with everything in it when the input is done.
class CScratch {
public:
    CScratch() {
        std::string pattern =
            characters::ToUtf8(characters::GetSystemTempPath()) + "velmora-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot create a scratch folder");
        root_ = pattern;
    }
    ~CScratch() {
        boost::system::error_code error;
        fs::remove_all(root_, error);
    }
    CScratch(const CScratch&) = delete;
    CScratch& operator=(const CScratch&) = delete;

    const fs::path& Root() const { return root_; }
    std::wstring operator/(const std::string& relative) const {
        return characters::FromPath(root_ / relative);
    }

    std::wstring Write(const std::string& relative, std::string_view bytes) const {
        const fs::path path = root_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream file(path.string(), std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!file.flush())
            throw std::runtime_error("cannot write the input");
        return characters::FromPath(path);
    }

    std::wstring Folder(const std::string& relative) const {
        fs::create_directories(root_ / relative);
        return characters::FromPath(root_ / relative);
    }

private:
    fs::path root_;
};

// Runs one step whose refusal of bad input is an answer, not a finding.
template <typename Step>
bool Quietly(Step step) {
    try {
        step();
        return true;
    } catch (const CBrokenPromise&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

void Promise(bool kept, const std::string& promise) {
    if (!kept)
        throw CBrokenPromise(promise);
}

// True for a path inside `folder` (not the folder itself), its ".." parts taken as written.
bool IsBelow(const fs::path& path, const fs::path& folder) {
    const fs::path relative = path.lexically_normal().lexically_relative(folder);
    return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

bool TooSlowToFuzz(const std::wstring& picturePath) {
    const std::optional<characters::PictureHeader> header =
        characters::ReadPictureHeader(picturePath);
    return header && header->Pixels() > fuzzedPixels &&
           header->Pixels() <= characters::maxPicturePixels;
}

// A small real picture for descriptions to name.
const std::string& SmallPng() {
    static const std::string bytes = [] {
        FIBITMAP* bitmap = FreeImage_Allocate(3, 2, 24);
        FIMEMORY* memory = FreeImage_OpenMemory();
        FreeImage_SaveToMemory(FIF_PNG, bitmap, memory, 0);
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        std::string png(reinterpret_cast<const char*>(data), size);
        FreeImage_CloseMemory(memory);
        FreeImage_Unload(bitmap);
        return png;
    }();
    return bytes;
}

std::vector<std::wstring> PicturesOf(const characters::CCharacter& character) {
    std::vector<std::wstring> pictures;
    if (!character.avatar.empty())
        pictures.push_back(character.avatar);
    for (const characters::CPose& pose : character.poses)
        pictures.push_back(pose.picture);
    return pictures;
}

// What the wizard does with a picture on its pages: a masked one goes through the codec, any
// other through the screen's decoder.
void ShowAsTheWizardWould(const std::wstring& picture) {
    Quietly([&] { LoadPictureForDisplay(picture); });
}

void ExportInto(const CScratch& scratch, const std::string& archive, std::wstring picture,
                const characters::ExportSettings& settings) {
    Quietly([&] {
        characters::CZipWriter writer;
        writer.Open(scratch / archive);
        characters::CUsedEntryNames usedNames{characters::UsedNameKey(L"description.txt")};
        characters::ExportPicture(usedNames, picture, writer, settings);
        writer.Close();
    });
}

// What the decoder did with a JPEG: its size, and the scans it began, each a pass over the whole
// picture.
struct DecodedScans {
    bool readHeader = false;
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t scans = 0;
};

struct ScanDecoderErrors {
    jpeg_error_mgr manager;
    std::jmp_buf failed;
};

void FailDecoding(j_common_ptr decoder) {
    // The codec's decoder is told to pass over a reserved marker and read on after it.
    if (decoder->err->msg_code == JERR_UNKNOWN_MARKER)
        return;
    std::longjmp(reinterpret_cast<ScanDecoderErrors*>(decoder->err)->failed, 1);
}

void KeepQuiet(j_common_ptr, int) {}

// Reads the JPEG with the decoder in buffered-image mode, which takes in every scan, until its
// end, its failure, or a scan beyond `enough`. No C++ object lives across the jump.
void DecodeScans(std::string_view jpeg, std::uint64_t enough, DecodedScans& decoded) {
    jpeg_decompress_struct decoder{};
    ScanDecoderErrors errors{};
    decoder.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = FailDecoding;
    errors.manager.emit_message = KeepQuiet;
    jpeg_create_decompress(&decoder);
    if (setjmp(errors.failed) == 0) {
        jpeg_mem_src(&decoder, reinterpret_cast<const unsigned char*>(jpeg.data()),
                     static_cast<unsigned long>(jpeg.size()));
        if (jpeg_read_header(&decoder, TRUE) == JPEG_HEADER_OK) {
            decoded.readHeader = true;
            decoded.width = decoder.image_width;
            decoded.height = decoder.image_height;
            decoder.buffered_image = TRUE;
            jpeg_start_decompress(&decoder);
            for (;;) {
                const int step = jpeg_consume_input(&decoder);
                decoded.scans = std::max<std::uint64_t>(
                    decoded.scans, static_cast<std::uint64_t>(decoder.input_scan_number));
                if (step == JPEG_REACHED_EOI || step == JPEG_SUSPENDED || decoded.scans > enough)
                    break;
            }
        }
    }
    jpeg_destroy_decompress(&decoder);
}

} // namespace

void ReadDescriptionInput(std::string_view input) {
    characters::InitializeFilesystem();
    CScratch scratch;
    scratch.Write("art/a.png", SmallPng());
    scratch.Write("art/poses/b.png", SmallPng());
    scratch.Write("private.txt", "not for a package");
    const std::wstring description = scratch.Write("art/d.txt", input);

    CCharacterDocument document;
    if (!Quietly([&] { LoadDescriptionFile(description, document); }))
        return;
    for (const std::wstring& picture : PicturesOf(document.record.character))
        Promise(characters::IsUsablePicture(picture),
                "a description took on a file that is no picture");
    std::ostringstream written;
    Quietly([&] { characters::WriteDescription(document.record.character, written); });
}

void ExtractZipInput(std::string_view input) {
    characters::InitializeFilesystem();
    CScratch scratch;
    const std::wstring archive = scratch.Write("in.zip", input);
    // Deep, so that an entry climbing out by a few levels still lands where it is seen.
    const std::string nest = "1/2/3/4/5/6/7/8";
    const std::wstring folder = scratch.Folder(nest + "/out");

    Quietly([&] {
        characters::CZipReader reader;
        reader.Open(archive);
        characters::ExtractAll(reader, folder);
        reader.Close();
    });

    const fs::path out = characters::ToPath(folder);
    std::set<fs::path> allowed{characters::ToPath(archive)};
    for (fs::path p = out; p != scratch.Root(); p = p.parent_path())
        allowed.insert(p);
    boost::system::error_code error;
    for (fs::recursive_directory_iterator it(scratch.Root(), error), end; !error && it != end;
         it.increment(error)) {
        const fs::path& path = it->path();
        if (allowed.count(path) != 0)
            continue;
        Promise(IsBelow(path, out), "an entry was unpacked outside its folder: " + path.string());
        Promise(!fs::is_symlink(fs::symlink_status(path)), "an entry was unpacked as a link");
    }
    Promise(!error, "the unpacked folder cannot be walked");
}

void OpenPackageInput(std::string_view input) {
    characters::InitializeFilesystem();
    CScratch scratch;
    const std::wstring package = scratch.Write("in.vmcharacter", input);
    CCharacterDocument document;
    document.workingFolder = scratch.Folder("work");
    if (!Quietly([&] { LoadPackageContents(package, document); }))
        return;

    const std::vector<std::wstring> pictures = PicturesOf(document.record.character);
    const fs::path inside = characters::ToPath(document.workingFolder);
    for (const std::wstring& picture : pictures)
        Promise(IsBelow(characters::ToPath(picture), inside),
                "a package's picture lies outside its working folder");
    for (const std::wstring& picture : pictures) {
        if (TooSlowToFuzz(picture) || TooSlowToFuzz(characters::GetMaskPath(picture)))
            return;
    }
    for (const std::wstring& picture : pictures)
        ShowAsTheWizardWould(picture);
    Quietly([&] { WritePackage(scratch / "out.vmcharacter", document); });
}

void ExportPictureInput(std::string_view input) {
    characters::InitializeFilesystem();
    CScratch scratch;
    const std::wstring picture = scratch.Write("p.png", input);
    if (TooSlowToFuzz(picture))
        return;

    Quietly([&] { characters::CFreeImageBitmap decoded(picture); });
    ShowAsTheWizardWould(picture);
    ExportInto(scratch, "alone.zip", picture,
               characters::ExportSettings{.keepOriginal = false,
                                          .fitIntoDimensions = true,
                                          .maxWidth = 64,
                                          .maxHeight = 64,
                                          .jpegQuality = 75});

    // The same bytes as the picture's own mask: the way a package brings transparency along.
    scratch.Write("p.mask", input);
    ShowAsTheWizardWould(picture);
    ExportInto(scratch, "masked.zip", picture,
               characters::ExportSettings{.keepOriginal = false,
                                          .fitIntoDimensions = false,
                                          .maxWidth = 64,
                                          .maxHeight = 64,
                                          .jpegQuality = 75});
    ExportInto(scratch, "fitted.zip", picture,
               characters::ExportSettings{.keepOriginal = false,
                                          .fitIntoDimensions = true,
                                          .maxWidth = 8,
                                          .maxHeight = 8,
                                          .jpegQuality = 40});
}

} // namespace velmora_fuzz

namespace velmora_fuzz {

void CountScansInput(std::string_view input) {
    characters::InitializeFilesystem();
    CScratch scratch;
    const std::wstring picture = scratch.Write("p.jpg", input);
    std::optional<characters::PictureHeader> header;
    if (!Quietly([&] { header = characters::CheckPicture(picture); }) ||
        header->format != characters::PictureFormat::jpeg)
        return;
    // How the scans are counted does not depend on the size; many passes over a large picture
    // would only slow the fuzzer down.
    if (header->Pixels() > fuzzedScanPixels)
        return;
    DecodedScans decoded;
    DecodeScans(input, header->scans, decoded);
    if (!decoded.readHeader)
        return;
    Promise(decoded.width == header->width && decoded.height == header->height,
            "the gate read another size than the decoder: " + std::to_string(header->width) +
                " x " + std::to_string(header->height) + " against " +
                std::to_string(decoded.width) + " x " + std::to_string(decoded.height));
    Promise(decoded.scans <= header->scans, "the decoder ran " + std::to_string(decoded.scans) +
                                                " scans, the gate counted " +
                                                std::to_string(header->scans));
}

} // namespace velmora_fuzz

namespace velmora_fuzz {

namespace {

// What the program does with a picture the user picks: the gate on its start, the gate on the
// whole, the decoder, then the screen's reading of it.
void DecodeAsPicked(std::string_view input, const char* name,
                    std::initializer_list<characters::PictureFormat> formats) {
    characters::InitializeFilesystem();
    CScratch scratch;
    const std::wstring picture = scratch.Write(name, input);
    std::optional<characters::PictureHeader> header;
    if (!Quietly([&] { header = characters::CheckPicture(picture); }) ||
        std::find(formats.begin(), formats.end(), header->format) == formats.end() ||
        header->Pixels() > fuzzedPixels)
        return;
    Quietly([&] {
        characters::CPictureFile file(picture);
        file.ReadRest(nullptr);
        const characters::CFreeImageBitmap decoded(file);
        const std::uint64_t pixels = std::uint64_t{decoded.GetWidth()} * decoded.GetHeight();
        Promise(decoded.GetBPP() == 24 || decoded.GetBPP() == 32,
                "a decoder gave " + std::to_string(decoded.GetBPP()) + " bits a pixel");
        Promise(pixels > 0 && pixels <= file.Header().Pixels(),
                "a decoder made a picture larger than its header: " +
                    std::to_string(decoded.GetWidth()) + " x " +
                    std::to_string(decoded.GetHeight()) + " against " +
                    std::to_string(file.Header().width) + " x " +
                    std::to_string(file.Header().height));
    });
    ShowAsTheWizardWould(picture);
}

} // namespace

void DecodeHeifInput(std::string_view input) {
    DecodeAsPicked(input, "p.heic",
                   {characters::PictureFormat::heif, characters::PictureFormat::avif});
}

void DecodeWebpInput(std::string_view input) {
    DecodeAsPicked(input, "p.webp", {characters::PictureFormat::webp});
}

void DecodeTiffInput(std::string_view input) {
    DecodeAsPicked(input, "p.tif", {characters::PictureFormat::tiff});
}

} // namespace velmora_fuzz
