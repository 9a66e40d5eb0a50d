// Writes small inputs of every kind the fuzz targets take, made by the program's own code and
// the codec: pictures in each offered format and depth, description files, zip archives and
// packages. Usage: make-fuzz-seeds FOLDER (one sub-folder per target is created in it).
#include "app/CharacterDocument.h"
#include "app/PackageSave.h"
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "characters/zip/ZipWriter.h"

#include <FreeImage.h>
#include <boost/filesystem/operations.hpp>
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = boost::filesystem;

namespace {

// The root folder for all seeds, set from the command line in main before Run; every target's
// sub-folder is built under it.
fs::path seeds;

// Creates missing parent folders first. A failed write throws, which main turns into exit code 1.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream file(path.string(), std::ios::binary);
    if (!file.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush())
        throw std::runtime_error("cannot write " + path.string());
}

// A gradient of `bits` per pixel: 8 is grey (or palettized when `palette`), 24 and 32 colour.
FIBITMAP* Gradient(unsigned bits, bool palette = false) {
    // The size is fixed at 8 x 6, so every seed stays a few hundred bytes.
    const int width = 8;
    const int height = 6;
    FIBITMAP* picture = FreeImage_Allocate(width, height, static_cast<int>(bits));
    if (bits == 8) {
        // Grey makes all three channels equal to the index. The palette case lets the products
        // wrap in BYTE: index 40 gives red 215, green 280 → 24, blue 520 → 8.
        RGBQUAD* colours = FreeImage_GetPalette(picture);
        for (unsigned i = 0; i < 256; ++i) {
            colours[i].rgbRed = static_cast<BYTE>(palette ? 255 - i : i);
            colours[i].rgbGreen = static_cast<BYTE>(palette ? i * 7 : i);
            colours[i].rgbBlue = static_cast<BYTE>(palette ? i * 13 : i);
        }
    }
    // One byte for 8 bits, three for 24, four for 32; each channel byte gets its own value.
    const unsigned bytes = bits / 8;
    // Values wrap the same way. The corner x = 7, y = 5 gives 210 + 200 = 410 → 154 in its first
    // channel.
    for (int y = 0; y < height; ++y) {
        BYTE* row = FreeImage_GetScanLine(picture, y);
        for (int x = 0; x < width; ++x)
            for (unsigned c = 0; c < bytes; ++c)
                row[x * static_cast<int>(bytes) + static_cast<int>(c)] =
                    static_cast<BYTE>(x * 30 + y * 40 + static_cast<int>(c) * 70);
    }
    // Only the palettized kind gets a transparent entry; grey stays opaque.
    if (palette)
        FreeImage_SetTransparentIndex(picture, 0);
    return picture;
}

// Takes ownership of `picture` and unloads it whether or not saving worked. `flags` are the
// codec's save options, such as a JPEG quality of 75. An empty result throws rather than writing
// an empty seed.
std::string Encode(FIBITMAP* picture, FREE_IMAGE_FORMAT format, int flags = 0) {
    FIMEMORY* memory = FreeImage_OpenMemory();
    std::string bytes;
    if (FreeImage_SaveToMemory(format, picture, memory, flags)) {
        BYTE* data = nullptr;
        DWORD size = 0;
        FreeImage_AcquireMemory(memory, &data, &size);
        bytes.assign(reinterpret_cast<const char*>(data), size);
    }
    FreeImage_CloseMemory(memory);
    FreeImage_Unload(picture);
    if (bytes.empty())
        throw std::runtime_error("the codec wrote no seed picture");
    return bytes;
}

std::vector<std::pair<std::string, std::string>> Pictures() {
    // Sixteen bits a channel with alpha, left as allocated; Encode below frees it.
    FIBITMAP* wide = FreeImage_AllocateT(FIT_RGBA16, 4, 3);
    // The order matters: index 0 (rgb.png) becomes a zip entry, and index 2 (grey.png) becomes a
    // pose's mask in WritePackages.
    return {
        {"rgb.png", Encode(Gradient(24), FIF_PNG)},
        {"alpha.png", Encode(Gradient(32), FIF_PNG)},
        {"grey.png", Encode(Gradient(8), FIF_PNG)}, // what a mask is
        {"palette.png", Encode(Gradient(8, true), FIF_PNG)},
        {"wide.png", Encode(wide, FIF_PNG)},
        {"rgb.jpg", Encode(Gradient(24), FIF_JPEG, 75)},
        {"grey.jpg", Encode(Gradient(8), FIF_JPEG, 75)},
        {"progressive.jpg", Encode(Gradient(24), FIF_JPEG, JPEG_PROGRESSIVE | 50)},
        {"rgb.bmp", Encode(Gradient(24), FIF_BMP)},
        {"alpha.bmp", Encode(Gradient(32), FIF_BMP)},
        {"rle.bmp", Encode(Gradient(8, true), FIF_BMP, BMP_SAVE_RLE)},
        {"palette.gif", Encode(Gradient(8, true), FIF_GIF)},
    };
}

void WriteZip(const fs::path& path,
              const std::vector<std::pair<std::wstring, std::string>>& entries) {
    characters::CZipWriter writer;
    writer.Open(characters::FromPath(path));
    for (const auto& [name, bytes] : entries) {
        writer.OpenNewFile(name);
        // An empty entry, such as "dir/", is opened and closed with nothing written to it.
        if (!bytes.empty())
            writer.Write(bytes.data(), static_cast<unsigned>(bytes.size()));
        writer.CloseFile();
    }
    writer.Close();
}

void WritePackages(const std::vector<std::pair<std::string, std::string>>& pictures) {
    const fs::path art = seeds / "package-art";
    for (const auto& [name, bytes] : pictures)
        WriteFile(art / name, bytes);
    // Grey bytes as alpha.png's mask, since a mask is a grey picture.
    WriteFile(art / "alpha.mask", pictures.at(2).second);

    CCharacterDocument document;
    document.record.character.name = L"Ann";
    document.record.character.keywords = L"brave, tall";
    document.record.character.avatar = characters::FromPath(art / "rgb.png");
    // The poses cover four formats, one of them a masked PNG.
    for (const char* pose : {"alpha.png", "rgb.jpg", "palette.gif", "rgb.bmp"})
        document.record.character.poses.push_back(
            {characters::FromPath(art / pose), characters::FromUtf8(std::string("pose ") + pose)});
    // Written once as built, then once with keepOriginal off so the export path re-encodes the
    // pictures. The loose art is removed afterwards, leaving only the packages.
    WritePackage(characters::FromPath(seeds / "package" / "kept.vmcharacter"), document);
    document.exportSettings.keepOriginal = false;
    WritePackage(characters::FromPath(seeds / "package" / "optimized.vmcharacter"), document);
    fs::remove_all(art);
}

void Run() {
    const auto pictures = Pictures();
    for (const auto& [name, bytes] : pictures) {
        WriteFile(seeds / "picture" / name, bytes);
        // JPEGs double as seeds for the scan-count target.
        if (name.ends_with(".jpg"))
            WriteFile(seeds / "scans" / name, bytes);
    }

    const fs::path descriptions = seeds / "description";
    // Laid out for the folder ReadDescriptionInput builds: the description at art/d.txt, a.png and
    // poses/b.png beside it, private.txt one level up. The file holds a BOM, CRLF endings, one
    // pose under both separators, a climb to private.txt and a pose naming the description itself.
    WriteFile(
        descriptions / "full.txt",
        "\xEF\xBB\xBF[Character]\r\nName=Zo\xC3\xAB\r\nAvatar=a.png\r\nKeywords=brave, tall\r\n"
        "Id={0F8FAD5B-D9CB-469F-A165-70867728950E}\r\n[Poses]\r\nposes/b.png=Waving\r\n"
        "poses\\b.png=Again\r\n../private.txt=Secret\r\nd.txt=Itself\r\n");
    WriteFile(descriptions / "least.txt", "[Character]\nName=A\n");
    // Comment lines, padded keys and values, an avatar path that leaves and re-enters art, and a
    // pose with an empty title.
    WriteFile(descriptions / "comments.txt",
              "; a comment\n[Character]\nName = Bo \nAvatar=../art/a.png\n# more\n[Poses]\n"
              "a.png=\n");

    fs::create_directories(seeds / "zip");
    WriteZip(seeds / "zip" / "plain.zip",
             {{L"a.txt", "hello"}, {L"dir/", ""}, {L"dir/b.png", pictures.at(0).second}});
    // Entries whose names climb out of the unpacking folder and one rooted at the top, the cases
    // ExtractZipInput checks.
    WriteZip(seeds / "zip" / "climbing.zip", {{L"../up.txt", "x"}, {L"dir/../../up.txt", "y"}});
    WriteZip(seeds / "zip" / "absolute.zip", {{L"/abs.txt", "z"}});

    // WritePackages writes into this folder, so it must exist beforehand.
    fs::create_directories(seeds / "package");
    WritePackages(pictures);
}

} // namespace

int main(int argc, char* argv[]) {
    // Exit code 2 marks wrong usage and 1 a failed run.
    if (argc != 2) {
        std::fputs("usage: make-fuzz-seeds FOLDER\n", stderr);
        return 2;
    }
    characters::InitializeFilesystem();
    FreeImage_Initialise(TRUE);
    try {
        seeds = argv[1];
        Run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make-fuzz-seeds: %s\n", error.what());
        return 1;
    }
    FreeImage_DeInitialise();
    return 0;
}
