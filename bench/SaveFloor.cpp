// The floor of an optimised save: the least work that makes the same package from the same
// pictures with the same libraries, on one thread. Each picture is decoded once, a JPEG at the
// smallest scale of the decoder that still covers the box, shrunk into the box with the codec's
// box filter, encoded as JPEG at the package's settings (quality, no chroma subsampling,
// optimised Huffman tables), transparency as a PNG mask beside it, and stored in a zip: the JPEG
// entries as they are, the masks and the description deflated at level 9, as the package
// writer's rule stores and deflates them. Nothing is checked that the codec does not check
// itself, nothing is held longer than it is needed, a picture already of the fitted size is not
// filtered, the heap keeps its large blocks between pictures as the package writer has it keep
// them, and no turn is read from Exif (the benchmark's photos have none). package-benchmark runs it
// as a phase; it can also be run by hand:
//
//   save-floor [--fit WxH] [--quality N] [--avatar PICTURE] PACKAGE POSE...

#include "bench/BenchSupport.h"

#include <FreeImage.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace {

constexpr char usageLine[] =
    "save-floor [--fit WxH] [--quality N] [--avatar PICTURE] PACKAGE POSE...";

struct Options {
    int maxWidth = 1000;
    int maxHeight = 1600;
    int quality = 75;
    std::string avatar;
    std::string package;
    std::vector<std::string> poses;
};

Options ParseOptions(int argc, char* argv[]) {
    Options options;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--fit" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.maxWidth, &options.maxHeight) != 2 ||
                options.maxWidth <= 0 || options.maxHeight <= 0)
                bench::FailUsage("not a box: " + std::string(argv[i]), usageLine);
        } else if (argument == "--quality" && hasValue) {
            options.quality = bench::PositiveNumber(argument, argv[++i], usageLine);
        } else if (argument == "--avatar" && hasValue) {
            options.avatar = argv[++i];
        } else if (argument.starts_with("--")) {
            bench::FailUsage("unknown option " + argument, usageLine);
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.empty())
        bench::FailUsage("no package named", usageLine);
    options.package = paths.front();
    options.poses.assign(paths.begin() + 1, paths.end());
    return options;
}

struct BitmapDeleter {
    void operator()(FIBITMAP* bitmap) const { FreeImage_Unload(bitmap); }
};
using Bitmap = std::unique_ptr<FIBITMAP, BitmapDeleter>;

struct MemoryDeleter {
    void operator()(FIMEMORY* memory) const { FreeImage_CloseMemory(memory); }
};
using Memory = std::unique_ptr<FIMEMORY, MemoryDeleter>;

Bitmap Made(FIBITMAP* bitmap, const char* step) {
    if (bitmap == nullptr)
        throw std::runtime_error(step);
    return Bitmap(bitmap);
}

struct Size {
    int width;
    int height;
};

bool Exceeds(unsigned width, unsigned height, Size box) {
    return static_cast<int>(width) > box.width || static_cast<int>(height) > box.height;
}

// The size that fits a picture exceeding the box into it, as the package writer fits it.
Size Fit(unsigned width, unsigned height, Size box) {
    const double scale = std::min(box.width / double(width), box.height / double(height));
    return {std::max(1, static_cast<int>(width * scale + 0.5)),
            std::max(1, static_cast<int>(height * scale + 0.5))};
}

class CPackage {
public:
    explicit CPackage(const std::string& path) : zip_(zipOpen(path.c_str(), APPEND_STATUS_CREATE)) {
        if (zip_ == nullptr)
            throw std::runtime_error("create " + path);
    }
    ~CPackage() {
        if (zip_ != nullptr)
            (void)zipClose(zip_, nullptr);
    }
    CPackage(const CPackage&) = delete;
    CPackage& operator=(const CPackage&) = delete;

    void Add(const std::string& name, const void* data, unsigned long size, bool deflated) {
        const zip_fileinfo info{};
        if (zipOpenNewFileInZip(zip_, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                deflated ? Z_DEFLATED : 0, deflated ? 9 : 0) != ZIP_OK ||
            zipWriteInFileInZip(zip_, data, static_cast<unsigned>(size)) != ZIP_OK ||
            zipCloseFileInZip(zip_) != ZIP_OK)
            throw std::runtime_error("write " + name);
    }

    void Close() {
        if (zipClose(zip_, nullptr) != ZIP_OK)
            throw std::runtime_error("close the package");
        zip_ = nullptr;
    }

private:
    zipFile zip_;
};

void AddEncoded(CPackage& package, const std::string& name, FIBITMAP* bitmap,
                FREE_IMAGE_FORMAT format, int flags, bool deflated) {
    const Memory memory(FreeImage_OpenMemory());
    if (!memory || !FreeImage_SaveToMemory(format, bitmap, memory.get(), flags))
        throw std::runtime_error("encode " + name);
    BYTE* data = nullptr;
    DWORD size = 0;
    if (!FreeImage_AcquireMemory(memory.get(), &data, &size))
        throw std::runtime_error("encode " + name);
    package.Add(name, data, size, deflated);
}

std::string Stem(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

void SavePicture(CPackage& package, const std::string& path, Size box, const Options& options) {
    const FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN)
        throw std::runtime_error("not a picture: " + path);
    int flags = 0;
    if (format == FIF_JPEG) {
        // The size from the header alone, to ask the decoder for the smallest scale that
        // covers the box: it takes the largest of its scales that keeps the longer side at
        // least the size asked for.
        const Bitmap header(FreeImage_Load(format, path.c_str(), FIF_LOAD_NOPIXELS));
        if (!header)
            throw std::runtime_error("read " + path);
        const unsigned width = FreeImage_GetWidth(header.get());
        const unsigned height = FreeImage_GetHeight(header.get());
        if (Exceeds(width, height, box)) {
            const Size fitted = Fit(width, height, box);
            unsigned scale = 1;
            while (scale < 8 && width / (2 * scale) >= unsigned(fitted.width) &&
                   height / (2 * scale) >= unsigned(fitted.height))
                scale *= 2;
            if (scale > 1)
                flags = static_cast<int>((std::max(width, height) / scale) << 16);
        }
    }
    Bitmap picture = Made(FreeImage_Load(format, path.c_str(), flags), "decode");
    const unsigned width = FreeImage_GetWidth(picture.get());
    const unsigned height = FreeImage_GetHeight(picture.get());
    const Size fitted = Fit(width, height, box);
    if (Exceeds(width, height, box) &&
        (unsigned(fitted.width) != width || unsigned(fitted.height) != height)) {
        picture = Made(FreeImage_Rescale(picture.get(), fitted.width, fitted.height, FILTER_BOX),
                       "rescale");
    }
    const int jpegFlags = options.quality | JPEG_SUBSAMPLING_444 | JPEG_OPTIMIZE | JPEG_BASELINE;
    const std::string stem = Stem(path);
    if (FreeImage_GetBPP(picture.get()) == 32 &&
        FreeImage_GetColorType(picture.get()) == FIC_RGBALPHA) {
        const Bitmap colour = Made(FreeImage_ConvertTo24Bits(picture.get()), "convert");
        const Bitmap mask = Made(FreeImage_GetChannel(picture.get(), FICC_ALPHA), "mask");
        picture.reset();
        AddEncoded(package, stem + ".jpg", colour.get(), FIF_JPEG, jpegFlags, false);
        AddEncoded(package, stem + ".mask", mask.get(), FIF_PNG, PNG_Z_DEFAULT_COMPRESSION, true);
        return;
    }
    if (FreeImage_GetBPP(picture.get()) != 24)
        picture = Made(FreeImage_ConvertTo24Bits(picture.get()), "convert");
    AddEncoded(package, stem + ".jpg", picture.get(), FIF_JPEG, jpegFlags, false);
}

int Run(const Options& options) {
    CPackage package(options.package);
    std::string description = "[Character]\nName=Floor\n";
    if (!options.avatar.empty()) {
        SavePicture(package, options.avatar, {192, 192}, options);
        description += "Avatar=" + Stem(options.avatar) + ".jpg\n";
    }
    description += "[Poses]\n";
    for (const std::string& pose : options.poses) {
        SavePicture(package, pose, {options.maxWidth, options.maxHeight}, options);
        description += Stem(pose) + ".jpg=Pose\n";
    }
    package.Add("description.txt", description.data(), description.size(), true);
    package.Close();
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const Options options = ParseOptions(argc, argv);
    (void)mallopt(M_MMAP_MAX, 0);
    (void)mallopt(M_TRIM_THRESHOLD, 256 << 20);
    FreeImage_Initialise(TRUE);
    int status = 1;
    try {
        status = Run(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "save-floor: %s\n", error.what());
    }
    FreeImage_DeInitialise();
    return status;
}
