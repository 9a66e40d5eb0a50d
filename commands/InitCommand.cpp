/*
 * Describes the pictures in a folder and writes a new description file for them, returning the
 * process exit code. Each failure is shown through the installed dialogs and returns 1. The folder
 * path is made absolute first, and the description path defaults to a file inside that folder.
 * Loading the folder, the check for pictures and the --strict check all come before the write, so
 * a refused run writes no file. With --json, the character that was written is then printed as one
 * JSON document.
 */
#include "commands/InitCommand.h"

#include "app/CharacterRecord.h"
#include "app/Dialogs.h"
#include "app/FolderDescription.h"
#include "app/LoadNotice.h"
#include "app/MessageText.h"
#include "characters/files/PathText.h"
#include "characters/files/Utf8.h"
#include "commands/AbsolutePaths.h"
#include "commands/CommandLine.h"
#include "commands/StandardOutput.h"

#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

int InitFolder(const CCommandLine& commandLine) {
    const std::vector<std::wstring>& paths = commandLine.GetPaths();
    const std::wstring folderPath = AbsolutePath(paths[0], "folder");
    // With only the folder given, say /pics, the description becomes description.txt joined to
    // /pics with the local separator.
    const std::wstring descriptionPath =
        paths.size() > 1
            ? AbsolutePath(paths[1], "description")
            : characters::JoinPath(folderPath, L"description.txt", characters::Separators::Local);
    CCharacterRecord record;
    try {
        record = DescribeFolder(folderPath, descriptionPath);
    } catch (const std::exception&) {
        GetDialogs().ShowError(nullptr, WithCause(InitFailedMessage(), std::current_exception()));
        return 1;
    }
    ReportLoad(nullptr, record);
    const characters::CCharacter& character = record.character;
    // No avatar means the folder gave no picture, so there is nothing worth describing.
    if (character.avatar.empty()) {
        GetDialogs().ShowError(nullptr, InitFailedMessage() + L"\n" + QuotedFileName(folderPath) +
                                            L": no pictures in the folder");
        return 1;
    }
    if (commandLine.IsStrict() && !LoadWarnings(record).empty()) {
        GetDialogs().ShowError(nullptr, L"not written: --strict turns the warnings into a failure");
        return 1;
    }
    try {
        WriteNewDescription(character, descriptionPath);
    } catch (const std::exception&) {
        GetDialogs().ShowError(nullptr, WithCause(InitFailedMessage(), std::current_exception()));
        return 1;
    }
    // This runs only after the write succeeded, so the JSON describes a file that exists.
    if (commandLine.IsJson()) {
        nlohmann::ordered_json poses = nlohmann::ordered_json::array();
        for (const characters::CPose& pose : character.poses)
            poses.push_back({{"picture", characters::ToUtf8(pose.picture)},
                             {"description", characters::ToUtf8(pose.description)}});
        nlohmann::ordered_json json;
        // The description as the command line gave it, or the one made up inside the folder.
        json["description"] = characters::ToUtf8(paths.size() > 1 ? paths[1] : descriptionPath);
        json["name"] = characters::ToUtf8(character.name);
        json["avatar"] = characters::ToUtf8(character.avatar);
        json["poses"] = std::move(poses);
        PrintJson(json);
    }
    return 0;
}
