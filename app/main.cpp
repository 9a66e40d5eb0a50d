#include <FreeImage.h>
#include <boost/filesystem/operations.hpp>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CharacterDocument.h"
#include "app/DescriptionLoad.h"
#include "app/Dialogs.h"
#include "app/PackageOpen.h"
#include "app/PackageSave.h"
#include "characters/Filesystem.h"
#include "characters/Utf8.h"

namespace {

// Keeps the picture codec initialised for as long as the process works with pictures.
class CFreeImageSession {
public:
    CFreeImageSession() { FreeImage_Initialise(TRUE); }
    ~CFreeImageSession() { FreeImage_DeInitialise(); }
    CFreeImageSession(const CFreeImageSession&) = delete;
    CFreeImageSession& operator=(const CFreeImageSession&) = delete;
};

std::wstring MakeAbsolute(const std::wstring& path) {
    return characters::FromPath(
        boost::filesystem::absolute(characters::ToPath(path)).lexically_normal());
}

int BuildPackage(const std::wstring& description, const std::wstring& package) {
    if (description.empty())
        throw std::runtime_error("empty description path");
    const std::wstring descriptionPath = MakeAbsolute(description);
    if (package.empty())
        throw std::runtime_error("empty package path");
    const std::wstring packagePath = MakeAbsolute(package);

    CCharacterDocument document;
    if (!LoadDescription(descriptionPath, document, nullptr))
        return 1;
    return SavePackage(nullptr, packagePath, document) ? 0 : 1;
}

int RunWizard(const std::wstring* package) {
    CCharacterDocument document;
    if (package) {
        if (package->empty())
            throw std::runtime_error("empty package path");
        if (!OpenPackage(MakeAbsolute(*package), document, nullptr))
            return 1;
    }
    GetDialogs().ShowError(nullptr, L"The wizard is not available in this build yet; only "
                                    L"building a package from a description file works:\n"
                                    L"  velmora-character-wizard DESCRIPTION PACKAGE");
    return 1;
}

int Run(const std::vector<std::wstring>& arguments) {
    if (arguments.size() > 3)
        throw std::runtime_error("invalid argument count");
    CFreeImageSession freeImage;
    if (arguments.size() == 3)
        return BuildPackage(arguments[1], arguments[2]);
    return RunWizard(arguments.size() == 2 ? &arguments[1] : nullptr);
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
