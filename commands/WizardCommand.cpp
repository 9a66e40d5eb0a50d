#include "commands/WizardCommand.h"

#include "app/CharacterDocument.h"
#include "app/DocumentOperation.h"
#include "app/WaitCursor.h"
#include "commands/AbsolutePaths.h"
#include "commands/CommandLine.h"
#include "commands/DialogsInstalled.h"
#include "commands/InterruptCancel.h"
#include "commands/WindowSystemStart.h"
#include "resources/ResourcePaths.h"
#include "wizard/QtDialogs.h"
#include "wizard/Translations.h"
#include "wizard/Wizard.h"
#include "wizard/WorkRunner.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

// Whether a window can be shown at all. On an X11 or Wayland system without a display Qt would
// abort the process, so the user hears it from us instead.
bool HasDisplay() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    for (const char* variable : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(variable);
        if (value && *value)
            return true;
    }
    return false;
#else
    return true; // the desktop is always there
#endif
}

// The wizard's window, until it is closed or `endSignals` tell of a session going away.
int ShowWizard(char* program, const std::wstring* package, const std::wstring& packagePath,
               const CInterruptCancel& endSignals) {
    // Qt sees only the program's own name: a package path such as "-reverse" is not its option,
    // and the window system knows the program by it however it was started.
    int argc = 1;
    std::string name = ProgramName();
    char* argv[] = {name.data(), nullptr};
    CWindowSystemStart start(program);
    QApplication application(argc, argv);
    start.Finish();
    // Where the settings live: the window's size, the folders the file dialogs last used.
    QApplication::setOrganizationName(QStringLiteral("Velmora"));
    QApplication::setApplicationName(QStringLiteral("velmora-character-wizard"));
    QApplication::setApplicationDisplayName(QStringLiteral("Velmora Character Wizard"));
    QApplication::setWindowIcon(ApplicationIcon());
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopFileId));
    InstallTranslations(application);
    CQtDialogs qtDialogs;
    CDialogsInstalled dialogs(qtDialogs);
    // Only once a window can be shown: a start that fails at once leaves the sweep to the next.
    RemoveAbandonedWorkingFolders();

    CCharacterDocument document;
    CWizard wizard(document);
    // Nobody is left to answer a question: the work is cancelled without a word, and every
    // event loop (the wizard's, a message box's) ends, so the document goes with its folder.
    QSocketNotifier ending(endSignals.NoticeFd(), QSocketNotifier::Read);
    QObject::connect(&ending, &QSocketNotifier::activated, &wizard, [&] {
        ending.setEnabled(false);
        wizard.Runner().Abandon();
        QCoreApplication::exit(1);
    });
    CDocumentOperation open = CDocumentOperation::Open(packagePath, document);
    if (package) {
        {
            const CWaitCursor waitCursor;
            open.Run({});
        }
        if (open.GetOutcome() != CDocumentOperation::Outcome::Done) {
            open.Report(nullptr);
            return 1;
        }
        wizard.StartOnDetailsPage();
        // What it could not take is told over the window, once it shows, rather than alone on an
        // empty screen before it.
        QTimer::singleShot(0, &wizard, [&] { open.Report(&wizard); });
    }
    wizard.exec();
    return 0;
}

} // namespace

int RunWizard(char* program, const CCommandLine& commandLine) {
    const std::wstring* package =
        commandLine.GetPaths().empty() ? nullptr : &commandLine.GetPaths()[0];
    std::wstring packagePath;
    if (package) {
        if (package->empty())
            throw std::runtime_error("empty package path");
        packagePath = MakeAbsolute(*package);
    }
    if (!HasDisplay()) {
        // Nothing can be shown, but a package that does not open is still worth saying so.
        if (package) {
            CCharacterDocument document;
            if (!CDocumentOperation::Open(packagePath, document).Perform(nullptr))
                return 1;
        }
        throw std::runtime_error(NoDisplayText(program));
    }

    // A session that goes away (a logout, a polite kill, Ctrl+C where the wizard was started)
    // ends the wizard as a close would, less the question, and then the process by that signal.
    CInterruptCancel endSignals({SIGINT, SIGTERM, SIGHUP});
    const int result = ShowWizard(program, package, packagePath, endSignals);
    endSignals.EndIfInterrupted();
    return result;
}
