#include "app/CharacterDocument.h"
#include "app/Dialogs.h"
#include "characters/files/Filesystem.h"
#include "characters/files/Utf8.h"
#include "commands/BuildCommand.h"
#include "commands/CheckCommand.h"
#include "commands/CommandLine.h"
#include "commands/InitCommand.h"
#include "commands/StandardOutput.h"
#include "commands/UnpackCommand.h"
#include "commands/WizardCommand.h"

#include <FreeImage.h>
#include <exception>
#include <string>
#include <vector>

namespace {

// Keeps the picture codec initialised for as long as the process works with pictures.
class CFreeImageSession {
public:
    CFreeImageSession() { FreeImage_Initialise(TRUE); }
    ~CFreeImageSession() { FreeImage_DeInitialise(); }
    CFreeImageSession(const CFreeImageSession&) = delete;
    CFreeImageSession& operator=(const CFreeImageSession&) = delete;
};

// A command without the wizard. Each such run clears away first what runs killed on the way
// (kill -9, a power cut) left in the temporary folder, as the wizard's start does: nothing else
// would, however many runs come after.
int RunHeadless(int (*command)(const CCommandLine&), const CCommandLine& commandLine) {
    const CFreeImageSession freeImage;
    RemoveAbandonedWorkingFolders();
    return command(commandLine);
}

int Run(char* program, const std::vector<std::wstring>& arguments) {
    const CCommandLine commandLine(arguments);
    // Help and version are answered before anything else starts: no display, no working folder.
    switch (commandLine.GetAction()) {
    case CCommandLine::Action::Help:
        return Print(HelpText());
    case CCommandLine::Action::Version:
        return Print(VersionText());
    case CCommandLine::Action::Build:
        return RunHeadless(&BuildPackage, commandLine);
    case CCommandLine::Action::Check:
        return RunHeadless(&CheckPackages, commandLine);
    case CCommandLine::Action::Unpack:
        return RunHeadless(&UnpackPackage, commandLine);
    case CCommandLine::Action::Init:
        return RunHeadless(&InitFolder, commandLine);
    case CCommandLine::Action::Wizard:
    case CCommandLine::Action::OpenPackage:
        break;
    }
    const CFreeImageSession freeImage;
    return RunWizard(program, commandLine);
}

} // namespace

int main(int argc, char* argv[]) {
    characters::InitializeFilesystem();
    try {
        // Started without even its own path, the program was started wrongly, whatever the
        // parent meant; Linux turns such an empty list into one empty string.
        if (argc < 1 || (argc == 1 && *argv[0] == '\0'))
            throw CArgumentCountError();
        std::vector<std::wstring> arguments;
        for (int i = 1; i < argc; ++i)
            arguments.push_back(characters::FromUtf8(argv[i]));
        return Run(argv[0], arguments);
    } catch (const CUsageError& error) {
        GetDialogs().ShowError(nullptr, characters::FromUtf8(error.what()) + L"\n" +
                                            characters::FromUtf8(UsageHint()));
        return 2;
    } catch (const CArgumentCountError& error) {
        // Exit code 1, as it always was, but said like the usage errors.
        GetDialogs().ShowError(nullptr, characters::FromUtf8(ProgramName()) + L": " +
                                            characters::FromUtf8(error.what()) + L"\n" +
                                            characters::FromUtf8(UsageHint()));
        return 1;
    } catch (const std::exception& error) {
        GetDialogs().ShowError(nullptr, characters::FromUtf8(error.what()));
    } catch (...) {
        GetDialogs().ShowError(nullptr, L"Unknown error");
    }
    return 1;
}
