#include "app/CharacterDocument.h"
#include "app/DescriptionLoad.h"
#include "app/Dialogs.h"
#include "characters/Filesystem.h"
#include "characters/Utf8.h"

#include <boost/filesystem/operations.hpp>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::wstring MakeAbsolute(const std::wstring& path) {
    return characters::FromPath(
        boost::filesystem::absolute(characters::ToPath(path)).lexically_normal());
}

int Run(const std::vector<std::wstring>& arguments) {
    if (arguments.size() > 3)
        throw std::runtime_error("invalid argument count");
    CCharacterDocument document;

    if (arguments.size() == 3) {
        if (arguments[1].empty())
            throw std::runtime_error("empty description path");
        const std::wstring descriptionPath = MakeAbsolute(arguments[1]);
        if (arguments[2].empty())
            throw std::runtime_error("empty package path");
        MakeAbsolute(arguments[2]);
        if (!LoadDescription(descriptionPath, document, nullptr))
            return 1;
        GetDialogs().ShowError(nullptr, L"The description was read, but this build cannot write "
                                        L"packages yet.");
        return 1;
    }

    if (arguments.size() == 2 && arguments[1].empty())
        throw std::runtime_error("empty package path");
    GetDialogs().ShowError(nullptr, L"This build has no wizard yet.");
    return 1;
}

} // namespace

int main(int argc, char* argv[]) {
    characters::InitializeFilesystem();
    try {
        std::vector<std::wstring> arguments;
        for (int i = 0; i < argc; ++i)
            arguments.push_back(characters::FromUtf8(argv[i]));
        return Run(arguments);
    } catch (const std::exception& error) {
        GetDialogs().ShowError(nullptr, characters::FromUtf8(error.what()));
    } catch (...) {
        GetDialogs().ShowError(nullptr, L"Unknown error");
    }
    return 1;
}
