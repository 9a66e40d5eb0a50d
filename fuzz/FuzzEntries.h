#pragma once

#include <stdexcept>
#include <string_view>

// What the fuzz targets feed one input through, shared with the test that replays every input
// kept from them. Each entry writes the input into a fresh private folder, runs it through the
// program's own code as the program would, and removes the folder again. Refusals of bad input
// are the expected outcome and end quietly; only a broken promise of the code raises.
namespace velmora_fuzz {

// An input made the code break one of its promises (a file unpacked outside its folder, a
// picture taken on that no picture rule allows).
class CBrokenPromise : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The input as a description file beside a picture, loaded as the program loads one, then
// written out again.
void ReadDescriptionInput(std::string_view input);

// The input as a zip archive, unpacked whole; nothing may land outside the folder it is
// unpacked into, and nothing unpacked may be a link.
void ExtractZipInput(std::string_view input);

// The input as a package: opened as the program opens one, each picture shown as the wizard
// would decode it, then saved again.
void OpenPackageInput(std::string_view input);

// The input as a picture file: decoded, then put into a package through the export path, once
// alone and once with the same bytes as its mask.
void ExportPictureInput(std::string_view input);

// The input as a JPEG: what the picture gate makes of it is held against a decoder reading it
// scan by scan, passing over reserved markers as the codec's decoder does. The gate may count
// more scans than the decoder runs, never fewer, and lets through no picture whose scans the
// decoder runs past the budget, nor one of another size than the decoder's.
void CountScansInput(std::string_view input);

// The input as a HEIF or AVIF, a WebP or a TIFF file: through the gate and its decoder as a
// picture the user picks, read whole where the program reads it whole. Only inputs the gate
// takes for the entry's formats go on to a decoder. A picture let through must come out upright
// in 24 or 32 bits, no larger than its header declared.
void DecodeHeifInput(std::string_view input);
void DecodeWebpInput(std::string_view input);
void DecodeTiffInput(std::string_view input);

} // namespace velmora_fuzz
