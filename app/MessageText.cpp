#include "app/MessageText.h"

std::wstring QuotedFileName(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L'/');
    std::wstring name = separator == std::wstring::npos ? path : path.substr(separator + 1);
    if (name.empty() && !path.empty() && separator != std::wstring::npos) {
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
