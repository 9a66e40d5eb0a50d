#include "characters/pictures/gate/FormatReaders.h"
#include "characters/pictures/gate/Signatures.h"

#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace characters::gate {

namespace {

// Hands each box inside `content` to `visit(type, body)`; false when a box runs past the end.
template <typename Visit>
bool ForEachBox(std::span<const unsigned char> content, Visit visit) {
    while (!content.empty()) {
        // size (4), type (4), a 64-bit size when the size is 1; 0 runs to the end
        if (content.size() < 8)
            return false;
        std::uint64_t size = BigEndian32(content.data());
        std::size_t head = 8;
        if (size == 1) {
            if (content.size() < 16)
                return false;
            size = BigEndian64(&content[8]);
            head = 16;
        } else if (size == 0) {
            size = content.size();
        }
        if (size < head || size > content.size())
            return false;
        visit(std::string_view(reinterpret_cast<const char*>(&content[4]), 4),
              content.subspan(head, static_cast<std::size_t>(size) - head));
        content = content.subspan(static_cast<std::size_t>(size));
    }
    return true;
}

// What the metadata box says about the primary image.
struct HeifProperty {
    std::uint64_t width = 0; // of an image spatial extent
    std::uint64_t height = 0;
    bool turned = false; // a rotation by a quarter or three quarters
};

struct HeifMeta {
    std::optional<std::uint32_t> primary;
    std::vector<HeifProperty> properties; // in their box's order, counted from 1 by associations
    std::vector<std::pair<std::uint32_t, std::vector<unsigned>>> associations;
};

void ReadItemProperties(std::span<const unsigned char> box, HeifMeta& meta) {
    (void)ForEachBox(box, [&meta](std::string_view type, std::span<const unsigned char> body) {
        HeifProperty property;
        // version and flags (4), width (4), height (4)
        if (type == "ispe" && body.size() >= 12) {
            property.width = BigEndian32(&body[4]);
            property.height = BigEndian32(&body[8]);
        } else if (type == "irot" && !body.empty()) {
            property.turned = (body[0] & 1) != 0;
        }
        meta.properties.push_back(property);
    });
}

void ReadPropertyAssociations(std::span<const unsigned char> body, HeifMeta& meta) {
    // version (1), flags (3), entries (4); each: item (2, or 4 from version 1), count (1), then
    // property indices of 7 bits, or 15 with flag 1, after an "essential" bit
    if (body.size() < 8)
        return;
    const bool wideItems = body[0] >= 1;
    const bool wideIndices = (body[3] & 1) != 0;
    const std::uint32_t entries = BigEndian32(&body[4]);
    std::size_t at = 8;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t itemSize = wideItems ? 4 : 2;
        if (body.size() - at < itemSize + 1)
            return;
        const std::uint32_t item = wideItems ? BigEndian32(&body[at]) : BigEndian16(&body[at]);
        const unsigned count = body[at + itemSize];
        at += itemSize + 1;
        const std::size_t indexSize = wideIndices ? 2 : 1;
        if (body.size() - at < count * indexSize)
            return;
        std::vector<unsigned> indices;
        for (unsigned j = 0; j < count; ++j, at += indexSize)
            indices.push_back(wideIndices ? BigEndian16(&body[at]) & 0x7FFFu : body[at] & 0x7Fu);
        meta.associations.emplace_back(item, std::move(indices));
    }
}

HeifMeta ReadHeifMeta(std::span<const unsigned char> content) {
    HeifMeta meta;
    // version and flags (4), then boxes
    if (content.size() < 4)
        return meta;
    (void)ForEachBox(
        content.subspan(4), [&meta](std::string_view type, std::span<const unsigned char> body) {
            if (type == "pitm" && body.size() >= 6) {
                // version (1), flags (3), item (2, or 4 from version 1)
                if (body[0] == 0)
                    meta.primary = BigEndian16(&body[4]);
                else if (body.size() >= 8)
                    meta.primary = BigEndian32(&body[4]);
            } else if (type == "iprp") {
                (void)ForEachBox(body, [&meta](std::string_view inner,
                                               std::span<const unsigned char> innerBody) {
                    if (inner == "ipco")
                        ReadItemProperties(innerBody, meta);
                    else if (inner == "ipma")
                        ReadPropertyAssociations(innerBody, meta);
                });
            }
        });
    return meta;
}

// The size of the primary image, turned as the decoder turns it. Should any image of the file
// (a tile of a grid, a thumbnail) declare more than the gate allows, that size is given instead,
// for the picture to be refused: the decoder allocates each tile whole.
std::optional<PictureHeader> HeifSize(const HeifMeta& meta, PictureFormat format) {
    if (!meta.primary)
        return std::nullopt;
    std::optional<HeifProperty> extent;
    bool turned = false;
    for (const auto& [item, indices] : meta.associations) {
        if (item != *meta.primary)
            continue;
        for (const unsigned index : indices) {
            if (index == 0 || index > meta.properties.size())
                continue;
            const HeifProperty& property = meta.properties[index - 1];
            if (property.width != 0 && !extent)
                extent = property;
            turned = turned != property.turned;
        }
    }
    if (!extent)
        return std::nullopt;
    std::optional<PictureHeader> header = turned ? Sized(format, extent->height, extent->width)
                                                 : Sized(format, extent->width, extent->height);
    for (const HeifProperty& property : meta.properties) {
        if (header && property.width * property.height > maxPicturePixels) {
            header->width = property.width;
            header->height = property.height;
        }
    }
    return header;
}

// The most the metadata box may take; a phone's photo of 48 tiles needs a few kilobytes.
constexpr std::uint64_t maxHeifMeta = std::uint64_t{16} << 20;

} // namespace

// After the size and type of the file type box: its brands, then every box of the file. The
// metadata box names the primary image and its properties; the other boxes are stepped over,
// to find where the file ends.
std::optional<PictureHeader> ReadHeif(CHeaderReader& reader, std::uint32_t typeBoxSize) {
    if (typeBoxSize < 16 || typeBoxSize > maxFileTypeBox)
        return std::nullopt;
    std::vector<unsigned char> brands(typeBoxSize - 8);
    if (!reader.Read(brands.data(), brands.size()))
        return std::nullopt;
    const std::optional<PictureFormat> format = BrandFormat(brands);
    if (!format)
        return std::nullopt;
    std::optional<PictureHeader> header;
    PictureCondition condition = PictureCondition::whole;
    for (;;) {
        std::array<unsigned char, 16> box{};
        const int first = reader.Get();
        if (first < 0)
            break;
        box[0] = static_cast<unsigned char>(first);
        if (!reader.Read(&box[1], 7)) {
            condition = PictureCondition::endsEarly;
            break;
        }
        std::uint64_t size = BigEndian32(box.data());
        std::uint64_t head = 8;
        if (size == 1) {
            if (!reader.Read(&box[8], 8)) {
                condition = PictureCondition::endsEarly;
                break;
            }
            size = BigEndian64(&box[8]);
            head = 16;
        }
        const bool isMeta = std::memcmp(&box[4], "meta", 4) == 0;
        if (size == 0 && !isMeta)
            break; // the last box, running to the end of the file
        if (size == 0 || size < head) {
            condition = PictureCondition::damaged;
            break;
        }
        const std::uint64_t content = size - head;
        if (isMeta && !header) {
            if (content > maxHeifMeta) {
                condition = PictureCondition::damaged;
                break;
            }
            std::vector<unsigned char> meta(static_cast<std::size_t>(content));
            if (!reader.Read(meta.data(), meta.size()))
                return std::nullopt;
            header = HeifSize(ReadHeifMeta(meta), *format);
            if (!header)
                return header;
        } else if (!reader.Skip(content)) {
            condition = PictureCondition::endsEarly;
            break;
        }
    }
    if (header)
        header->condition = condition;
    return header;
}

} // namespace characters::gate
