/*
 * Carries out the unpack command. Both command-line paths are made absolute,
 * RemoveAbandonedUnpacking runs on the folder, and then the package is opened into a document
 * whose files are written into the folder, while interrupts act as cancellation. Unpack returns 1
 * after a cancellation, an open that is not Done, a --strict run with load warnings, or a failed
 * write, and 0 otherwise. Only once it has returned, taking its document with it, may
 * UnpackPackage let a pending interrupt end the process.
 */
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

namespace {

// The unpack, which holds the opened package in the document's working folder; 1 when it failed
// or was cancelled.
int Unpack(const CCommandLine& commandLine, const std::wstring& packagePath,
           const std::wstring& folderPath, const characters::CCancelFlag& cancel) {
    CCharacterDocument document;
    CDocumentOperation open = CDocumentOperation::Open(packagePath, document);
    // A cancelled open returns before Report, so an interrupted open is not reported.
    if (open.Run({.cancel = &cancel}) == CDocumentOperation::Outcome::Cancelled)
        return 1;
    // Every open that was not cancelled is reported with no parent window before its outcome is
    // checked, so a failed open is told and then returns 1.
    open.Report(nullptr);
    if (open.GetOutcome() != CDocumentOperation::Outcome::Done)
        return 1;
    // Under --strict, any load warning in the document's record fails the run before a single file
    // is written.
    if (commandLine.IsStrict() && !LoadWarnings(document.record).empty()) {
        GetDialogs().ShowError(nullptr,
                               L"not unpacked: --strict turns the warnings into a failure");
        return 1;
    }
    std::vector<UnpackedFile> files;
    try {
        files = UnpackInto(document, folderPath, &cancel);
    } catch (const characters::CCancelled&) {
        return 1;
    } catch (const std::exception&) {
        GetDialogs().ShowError(nullptr, WithCause(UnpackFailedMessage(), std::current_exception()));
        return 1;
    }
    // The JSON names the paths as they were typed, not the absolute ones used for the work, and
    // lists the files in the order UnpackInto returned them.
    if (commandLine.IsJson()) {
        nlohmann::ordered_json written = nlohmann::ordered_json::array();
        for (const UnpackedFile& file : files)
            written.push_back({{"name", characters::ToUtf8(file.name)}, {"size", file.size}});
        nlohmann::ordered_json json;
        json["package"] = characters::ToUtf8(commandLine.GetPaths()[0]);
        json["folder"] = characters::ToUtf8(commandLine.GetPaths()[1]);
        json["files"] = std::move(written);
        PrintJson(json);
    }
    return 0;
}

} // namespace

int UnpackPackage(const CCommandLine& commandLine) {
    const std::wstring packagePath = AbsolutePath(commandLine.GetPaths()[0], "package");
    const std::wstring folderPath = AbsolutePath(commandLine.GetPaths()[1], "folder");
    RemoveAbandonedUnpacking(folderPath);
    CInterruptCancel interrupts;
    const int result = Unpack(commandLine, packagePath, folderPath, interrupts.Flag());
    // Only once the working folder is gone with its document does an interrupt end the process,
    // by its signal: ending by it any earlier would leave the unpacked package behind.
    interrupts.EndIfInterrupted();
    return result;
}
