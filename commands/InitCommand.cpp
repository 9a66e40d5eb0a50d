#include "commands/InitCommand.h"

#include "app/CharacterRecord.h"
#include "app/Dialogs.h"
#include "app/FolderDescription.h"
#include "app/JsonText.h"
#include "app/LoadNotice.h"
#include "app/MessageText.h"
#include "characters/files/PathText.h"
#include "commands/AbsolutePaths.h"
#include "commands/CommandLine.h"
#include "commands/StandardOutput.h"

#include <exception>
#include <string>
#include <vector>

int InitFolder(const CCommandLine& commandLine) {
    const std::vector<std::wstring>& paths = commandLine.GetPaths();
    const std::wstring folderPath = AbsolutePath(paths[0], "folder");
    const std::wstring descriptionPath =
        paths.size() > 1
            ? AbsolutePath(paths[1], "description")
            : characters::JoinPath(folderPath, L"description.txt", characters::Separators::Local);
    CCharacterRecord record;
    try {
        record = DescribeFolder(folderPath);
    } catch (const std::exception&) {
        GetDialogs().ShowError(nullptr, WithCause(InitFailedMessage(), std::current_exception()));
        return 1;
    }
    ReportLoad(nullptr, record);
    const characters::CCharacter& character = record.character;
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
    if (commandLine.IsJson()) {
        std::string json =
            "{\"description\": " + JsonString(paths.size() > 1 ? paths[1] : descriptionPath) +
            ", \"name\": " + JsonString(character.name) +
            ", \"avatar\": " + JsonString(character.avatar) + ", \"poses\": [";
        for (std::size_t i = 0; i < character.poses.size(); ++i)
            json += std::string(i == 0 ? "" : ", ") +
                    "{\"picture\": " + JsonString(character.poses[i].picture) +
                    ", \"description\": " + JsonString(character.poses[i].description) + "}";
        Print(json + "]}\n");
    }
    return 0;
}
