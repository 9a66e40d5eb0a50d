#include "app/MessageText.h"

#include "characters/PathText.h"

std::wstring QuotedFileName(const std::wstring& path) {
    std::wstring name = characters::LastElement(path, characters::Separators::Local);
    if (name.empty() && !path.empty()) {
        // A trailing separator names the folder itself.
        name = L".";
    }
    std::wstring quoted = L"\"";
    for (const wchar_t c : name) {
        if (c == L'"' || c == L'&')
            quoted += L'&';
        quoted += c;
    }
    return quoted + L"\"";
}

std::wstring InvalidPictureMessage(const std::wstring& path) {
    return L"The " + QuotedFileName(path) +
           L" is not a valid image file, or its format not currently supported.";
}
