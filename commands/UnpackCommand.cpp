#include "commands/UnpackCommand.h"

#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "app/DocumentOperation.h"
#include "app/LoadNotice.h"
#include "app/MessageText.h"
#include "app/PackageUnpack.h"
#include "characters/files/Utf8.h"
#include "characters/work/Cancelled.h"
#include "commands/AbsolutePaths.h"
#include "commands/CommandLine.h"
#include "commands/InterruptCancel.h"
#include "commands/StandardOutput.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

int UnpackPackage(const CCommandLine& commandLine) {
    const std::wstring& package = commandLine.GetPaths()[0];
    const std::wstring& folder = commandLine.GetPaths()[1];
    const std::wstring packagePath = AbsolutePath(package, "package");
    const std::wstring folderPath = AbsolutePath(folder, "folder");
    CCharacterDocument document;
    CInterruptCancel interrupts;
    CDocumentOperation open = CDocumentOperation::Open(packagePath, document);
    open.Run({.cancel = &interrupts.Flag()});
    interrupts.EndIfInterrupted();
    open.Report(nullptr);
    if (open.GetOutcome() != CDocumentOperation::Outcome::Done)
        return 1;
    if (commandLine.IsStrict() && !LoadWarnings(document.record).empty()) {
        GetDialogs().ShowError(nullptr,
                               L"not unpacked: --strict turns the warnings into a failure");
        return 1;
    }
    std::vector<UnpackedFile> files;
    try {
        files = UnpackInto(document, folderPath, &interrupts.Flag());
    } catch (const characters::CCancelled&) {
        interrupts.EndIfInterrupted();
        throw;
    } catch (const std::exception&) {
        GetDialogs().ShowError(nullptr, WithCause(UnpackFailedMessage(), std::current_exception()));
        return 1;
    }
    if (commandLine.IsJson()) {
        nlohmann::ordered_json written = nlohmann::ordered_json::array();
        for (const UnpackedFile& file : files)
            written.push_back({{"name", characters::ToUtf8(file.name)}, {"size", file.size}});
        nlohmann::ordered_json json;
        json["package"] = characters::ToUtf8(package);
        json["folder"] = characters::ToUtf8(folder);
        json["files"] = std::move(written);
        PrintJson(json);
    }
    return 0;
}
