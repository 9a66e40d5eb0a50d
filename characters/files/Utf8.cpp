#include "characters/files/Utf8.h"

namespace characters {

// A wide character holds a whole code point here, so no text is ever split into surrogates.
static_assert(sizeof(wchar_t) == 4);

namespace {

constexpr char32_t replacementCharacter = 0xFFFD;

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

void AppendUtf8(std::string& out, char32_t code) {
    if (code >= 0xD800 && code <= 0xDFFF)
        code = replacementCharacter; // a lone surrogate has no UTF-8 form
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        AppendUtf8(out, replacementCharacter);
    }
}

// One character's bytes at the start of `text[at...]`: its code point when they are well
// formed, and how many bytes it takes. A malformed sequence ends at the first byte that cannot
// continue it, which then starts the next one.
struct Sequence {
    char32_t code;
    std::size_t length;
    bool valid;
};

Sequence NextSequence(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return {.code = lead, .length = 1, .valid = true};
    std::size_t length = 0;
    char32_t code = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07, minimum = 0x10000;
    }
    std::size_t consumed = 1;
    bool valid = length != 0;
    while (valid && consumed < length) {
        if (at + consumed >= text.size() ||
            !IsContinuation(static_cast<unsigned char>(text[at + consumed]))) {
            valid = false;
            break;
        }
        code = (code << 6) | (static_cast<unsigned char>(text[at + consumed]) & 0x3F);
        ++consumed;
    }
    if (valid && (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)))
        valid = false;
    return {.code = code, .length = valid ? length : consumed, .valid = valid};
}

} // namespace

std::string ToUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (const wchar_t c : text)
        AppendUtf8(out, static_cast<char32_t>(c));
    return out;
}

// Each malformed sequence becomes one U+FFFD and decoding resumes at the first byte that cannot
// continue it, so a stray Latin-1 byte never swallows the letters after it.
std::wstring FromUtf8(std::string_view text) {
    std::wstring out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const Sequence sequence = NextSequence(text, i);
        out += static_cast<wchar_t>(sequence.valid ? sequence.code : replacementCharacter);
        i += sequence.length;
    }
    if (!out.empty() && out.front() == L'\uFEFF')
        out.erase(0, 1);
    return out;
}

bool IsUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Sequence sequence = NextSequence(text, i);
        if (!sequence.valid)
            return false;
        i += sequence.length;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view text) {
    // 0x80 to 0x9F; the rest of the upper half is Latin-1, whose bytes are their code points.
    static constexpr char16_t upperControls[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        AppendUtf8(out, byte >= 0x80 && byte < 0xA0 ? upperControls[byte - 0x80] : byte);
    }
    return out;
}

} // namespace characters
