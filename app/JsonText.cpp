/*
 * Writes text as a JSON string literal; the wide overload converts to UTF-8 and goes through the
 * narrow one.
 */
#include "app/JsonText.h"

#include "characters/files/Utf8.h"

#include <cstdio>

std::string JsonString(std::string_view text) {
    // Text that is not UTF-8 is decoded and re-encoded through the wide overload, then escaped as
    // valid UTF-8.
    if (!characters::IsUtf8(text))
        return JsonString(characters::FromUtf8(text));
    std::string json = "\"";
    for (const char c : text) {
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                (void)std::snprintf(escaped, sizeof escaped, "\\u%04x",
                                    static_cast<unsigned>(static_cast<unsigned char>(c)));
                json += escaped;
            } else {
                json += c;
            }
        }
    }
    return json + "\"";
}

std::string JsonString(const std::wstring& text) {
    return JsonString(characters::ToUtf8(text));
}
