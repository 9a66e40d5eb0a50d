/*
 * Text-only path helpers in which IsSeparator alone decides, from the Separators kind, whether '\'
 * splits a name; ResolveElements walks a path one element at a time, folding "." and ".." as it
 * goes.
 */
#include "characters/files/PathText.h"

#include <algorithm>

namespace characters {

bool IsSeparator(wchar_t c, Separators separators) noexcept {
    return c == L'/' || (c == L'\\' && separators == Separators::Portable);
}

std::wstring LastElement(const std::wstring& path, Separators separators) {
    const auto last = std::find_if(path.rbegin(), path.rend(),
                                   [separators](wchar_t c) { return IsSeparator(c, separators); });
    // base() of the reverse iterator points just past the last separator, or at the start when
    // there is none: "a\b" gives "b" when Portable and "a\b" when Local.
    return std::wstring(last.base(), path.end());
}

std::wstring JoinPath(const std::wstring& folder, const std::wstring& name, Separators separators) {
    if (folder.empty() || IsSeparator(folder.back(), separators))
        return folder + name;
    return folder + L'/' + name;
}

std::wstring WithSlashes(std::wstring portableName) {
    std::replace(portableName.begin(), portableName.end(), L'\\', L'/');
    return portableName;
}

std::optional<std::vector<std::wstring>> ResolveElements(const std::wstring& path,
                                                         Separators separators, Climbing climbing) {
    std::vector<std::wstring> elements;
    auto begin = path.begin();
    for (;;) {
        const auto end = std::find_if(
            begin, path.end(), [separators](wchar_t c) { return IsSeparator(c, separators); });
        std::wstring element(begin, end);
        // A ".." takes away only an element already kept; with none kept, ClampAtRoot drops it, so
        // "../a" resolves to {"a"}.
        if (element == L"..") {
            if (!elements.empty())
                elements.pop_back();
            else if (climbing == Climbing::Refuse)
                return std::nullopt;
        } else if (!element.empty() && element != L".") {
            elements.push_back(std::move(element));
        }
        if (end == path.end())
            return elements;
        // Stepping past the separator means a trailing one leaves a final empty element, which is
        // dropped on the next pass.
        begin = end + 1;
    }
}

} // namespace characters
