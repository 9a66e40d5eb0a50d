#include "characters/files/ShownName.h"

#include "characters/files/Utf8.h"

namespace characters {

namespace {

// Controls, and the characters that reorder the text around them: a right-to-left override in a
// name would show the rest of the line backwards.
bool IsEscaped(wchar_t character) {
    const auto c = static_cast<char32_t>(character);
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x061C || c == 0x200E ||
           c == 0x200F || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Whether a backslash before `next` would read as the start of an escape.
bool StartsEscape(wchar_t next) {
    return next == L'\\' || next == L'n' || next == L'r' || next == L't' || next == L'x' ||
           next == L'u' || IsEscaped(next);
}

void AppendEscape(std::wstring& shown, wchar_t c) {
    static constexpr wchar_t digits[] = L"0123456789abcdef";
    switch (c) {
    case L'\t':
        shown += L"\\t";
        return;
    case L'\n':
        shown += L"\\n";
        return;
    case L'\r':
        shown += L"\\r";
        return;
    default:
        break;
    }
    const auto code = static_cast<char32_t>(c);
    const int length = code < 0x100 ? 2 : 4;
    shown += code < 0x100 ? L"\\x" : L"\\u";
    for (int shift = (length - 1) * 4; shift >= 0; shift -= 4)
        shown += digits[(code >> shift) & 0xF];
}

} // namespace

std::wstring ShownName(std::wstring_view name) {
    std::wstring shown;
    shown.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        const wchar_t c = name[i];
        if (IsEscaped(c)) {
            AppendEscape(shown, c);
            continue;
        }
        if (c == L'\\' && i + 1 < name.size() && StartsEscape(name[i + 1]))
            shown += L'\\';
        shown += c;
    }
    return shown;
}

std::string ShownName(std::string_view utf8) {
    // FromUtf8 drops a leading byte-order mark, as a file's text wants; in a name it is one more
    // character, and stays.
    constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
    const bool marked = utf8.starts_with(byteOrderMark);
    return (marked ? std::string(byteOrderMark) : std::string()) +
           ToUtf8(ShownName(FromUtf8(utf8)));
}

} // namespace characters
