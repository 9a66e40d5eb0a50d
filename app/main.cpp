#include "app/BuildSummary.h"
#include "app/CharacterDocument.h"
#include "app/CommandLine.h"
#include "app/Dialogs.h"
#include "app/DocumentOperation.h"
#include "app/DocumentWork.h"
#include "app/FolderDescription.h"
#include "app/InterruptCancel.h"
#include "app/JsonText.h"
#include "app/LoadNotice.h"
#include "app/MessageText.h"
#include "app/PackageCheck.h"
#include "app/PackageSave.h"
#include "app/PackageUnpack.h"
#include "app/TerminalProgress.h"
#include "app/WaitCursor.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/files/Utf8.h"
#include "characters/work/Cancelled.h"
#include "resources/ResourcePaths.h"
#include "wizard/QtDialogs.h"
#include "wizard/Translations.h"
#include "wizard/Wizard.h"
#include "wizard/WorkRunner.h"

#include <FreeImage.h>
#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <boost/filesystem/operations.hpp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>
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

std::wstring MakeAbsolute(const std::wstring& path) {
    return characters::FromPath(
        boost::filesystem::absolute(characters::ToPath(path)).lexically_normal());
}

// A full disk or a closed pipe must not pass for a successful --help or --version.
int Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw std::runtime_error("cannot write to standard output");
    return 0;
}

std::wstring AbsolutePath(const std::wstring& path, const char* what) {
    if (path.empty())
        throw std::runtime_error(std::string("empty ") + what + " path");
    return MakeAbsolute(path);
}

// The save of build mode, which checks the archive it has written before it takes the package's
// place: a package that fails its check is never renamed into place. The findings wait for the
// progress line to go (Tell).
class CCheckedSave : public IDocumentWork {
public:
    CCheckedSave(std::string shownPath, bool strict)
        : shownPath_(std::move(shownPath)), strict_(strict) {}

    void WritePackage(const std::wstring& packagePath, const CCharacterDocument& document,
                      const characters::WorkControl& control) override {
        qualities_ = ::WritePackage(
            packagePath, document, control,
            [this](const std::wstring& archive, const characters::CCancelFlag* cancel) {
                findings_ = CheckPackage(archive, cancel);
                if (FailsCheck(findings_, strict_))
                    throw std::runtime_error(strict_ ? "the package written fails its "
                                                       "check (--strict)"
                                                     : "the package written fails its "
                                                       "check");
            },
            &stored_);
    }
    void OpenPackage(const std::wstring& packagePath, CCharacterDocument& document,
                     const characters::WorkControl& control) override {
        ApplicationWork().OpenPackage(packagePath, document, control);
    }
    void LoadDescription(const std::wstring& descriptionPath, CCharacterDocument& document,
                         const characters::WorkControl& control) override {
        ApplicationWork().LoadDescription(descriptionPath, document, control);
    }

    const std::vector<CheckFinding>& Findings() const { return findings_; }
    // How each picture went in (WritePackage).
    const std::vector<characters::PictureStorage>& Stored() const { return stored_; }
    // The quality each picture went in at (WritePackage).
    const std::vector<int>& Qualities() const { return qualities_; }
    // The findings on standard error, a line each.
    void Tell() const {
        for (const CheckFinding& finding : findings_)
            GetDialogs().ShowError(nullptr, characters::FromUtf8(FindingLine(shownPath_, finding)));
    }

private:
    std::string shownPath_;
    bool strict_;
    std::vector<CheckFinding> findings_;
    std::vector<characters::PictureStorage> stored_;
    std::vector<int> qualities_;
};

int BuildPackage(const std::wstring& description, const std::wstring& package,
                 const CCommandLine& commandLine) {
    const std::wstring descriptionPath = AbsolutePath(description, "description");
    const std::wstring packagePath = AbsolutePath(package, "package");

    CCharacterDocument document;
    document.exportSettings = commandLine.GetExportSettings();
    if (!CDocumentOperation::LoadDescription(descriptionPath, document).Perform(nullptr))
        return 1;
    // The warnings are out already; what a script asked to be strict about fails before anything
    // is written.
    if (commandLine.IsStrict() && !LoadWarnings(document.record).empty()) {
        GetDialogs().ShowError(nullptr, L"not built: --strict turns the warnings into a failure");
        return 1;
    }
    CCheckedSave work(characters::ToUtf8(package), commandLine.IsStrict());
    CDocumentOperation save = CDocumentOperation::Save(packagePath, document, work);
    // Until the questions are answered nothing is written, so an interrupt may end the process
    // at once; from here on it cancels the save instead.
    if (!save.Confirm(nullptr))
        return 1;
    CInterruptCancel interrupts;
    CTerminalProgress progress;
    save.Run({.cancel = &interrupts.Flag(), .progress = &progress});
    progress.Clear();
    // Only a signal cancels, and the process ends by it here.
    interrupts.EndIfInterrupted();
    // What the check found, and a failure, are told once the progress line is gone.
    work.Tell();
    save.Report(nullptr);
    if (save.GetOutcome() != CDocumentOperation::Outcome::Done)
        return 1;
    // What the save did to pictures that it could not store as the settings asked.
    if (const std::vector<std::wstring> warnings = StorageWarnings(document, work.Stored());
        !warnings.empty())
        GetDialogs().ShowWarnings(nullptr, L"", warnings);
    for (const std::string& line :
         SizeLimitLines(packagePath, characters::ToUtf8(package), document, work.Qualities()))
        GetDialogs().ShowError(nullptr, characters::FromUtf8(line));
    if (commandLine.IsJson())
        Print(BuildSummaryJson(packagePath, characters::ToUtf8(package), document, work.Stored(),
                               work.Findings(), work.Qualities()));
    return 0;
}

// Each package checked in turn, its findings on standard output as they are found, or all of
// them as one JSON object at the end.
int CheckPackages(const std::vector<std::wstring>& packages, const CCommandLine& commandLine) {
    CInterruptCancel interrupts;
    bool failed = false;
    std::size_t errors = 0;
    std::size_t warnings = 0;
    std::string json;
    try {
        for (const std::wstring& package : packages) {
            const std::string shown = characters::ToUtf8(package);
            const std::vector<CheckFinding> findings =
                CheckPackage(AbsolutePath(package, "package"), &interrupts.Flag());
            failed = failed || FailsCheck(findings, commandLine.IsStrict());
            std::string lines;
            for (const CheckFinding& finding : findings) {
                ++(finding.severity == CheckFinding::Severity::error ? errors : warnings);
                if (commandLine.IsJson())
                    json += (json.empty() ? "" : ", ") + FindingJson(shown, finding);
                else
                    lines += FindingLine(shown, finding) + "\n";
            }
            Print(lines);
        }
    } catch (const characters::CCancelled&) {
        interrupts.EndIfInterrupted();
        throw;
    }
    if (commandLine.IsJson())
        Print("{\"findings\": [" + json + "], \"errors\": " + std::to_string(errors) +
              ", \"warnings\": " + std::to_string(warnings) + "}\n");
    return failed ? 1 : 0;
}

int UnpackPackage(const std::wstring& package, const std::wstring& folder,
                  const CCommandLine& commandLine) {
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
        std::string json = "{\"package\": " + JsonString(package) +
                           ", \"folder\": " + JsonString(folder) + ", \"files\": [";
        for (std::size_t i = 0; i < files.size(); ++i)
            json += std::string(i == 0 ? "" : ", ") + "{\"name\": " + JsonString(files[i].name) +
                    ", \"size\": " + std::to_string(files[i].size) + "}";
        Print(json + "]}\n");
    }
    return 0;
}

int InitFolder(const std::vector<std::wstring>& paths, const CCommandLine& commandLine) {
    const std::wstring folderPath = AbsolutePath(paths[0], "folder");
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

// Qt aborts the process when the window system it is pointed at does not answer: no X server at
// $DISPLAY, an unknown QT_QPA_PLATFORM. While it starts, its fatal message becomes one line and
// exit code 1 instead; what it says before that is held back, as the first line's reason, and
// passed on unchanged once the start has worked.
class CWindowSystemStart {
public:
    CWindowSystemStart() : previous_(qInstallMessageHandler(&Hold)) {}
    ~CWindowSystemStart() { Finish(); }
    CWindowSystemStart(const CWindowSystemStart&) = delete;
    CWindowSystemStart& operator=(const CWindowSystemStart&) = delete;

    void Finish() {
        if (finished_)
            return;
        finished_ = true;
        qInstallMessageHandler(previous_);
        const std::lock_guard lock(mutex);
        for (const Held& message : held) {
            const QMessageLogContext context(message.file.c_str(), message.line,
                                             message.function.c_str(), message.category.c_str());
            previous_ ? previous_(message.type, context, message.text)
                      : qt_message_output(message.type, context, message.text);
        }
        held.clear();
    }

private:
    struct Held {
        QtMsgType type;
        std::string file;
        int line;
        std::string function;
        std::string category;
        QString text;
    };

    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        const std::lock_guard lock(mutex);
        if (type == QtFatalMsg) {
            std::string line = "no display to show the wizard on";
            if (!held.empty())
                line += ": " + held.front().text.section(QLatin1Char('\n'), 0, 0).toStdString();
            std::fprintf(stderr, "%s\n", line.c_str());
            std::fflush(stderr);
            std::_Exit(1);
        }
        held.push_back({.type = type,
                        .file = context.file ? context.file : "",
                        .line = context.line,
                        .function = context.function ? context.function : "",
                        .category = context.category ? context.category : "",
                        .text = text});
    }

    static inline std::mutex mutex;
    static inline std::vector<Held> held;
    QtMessageHandler previous_;
    bool finished_ = false;
};

// Keeps the message boxes and file dialogs of the windows in force while the wizard runs.
class CDialogsInstalled {
public:
    explicit CDialogsInstalled(IDialogs& dialogs) : previous_(SetDialogs(&dialogs)) {}
    ~CDialogsInstalled() { SetDialogs(previous_); }
    CDialogsInstalled(const CDialogsInstalled&) = delete;
    CDialogsInstalled& operator=(const CDialogsInstalled&) = delete;

private:
    IDialogs* previous_;
};

// The wizard's window, until it is closed or `endSignals` tell of a session going away.
int ShowWizard(char* program, const std::wstring* package, const std::wstring& packagePath,
               const CInterruptCancel& endSignals) {
    // Qt sees only the program's name: a package path such as "-reverse" is not its option.
    int argc = 1;
    char* argv[] = {program, nullptr};
    CWindowSystemStart start;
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

int RunWizard(char* program, const std::wstring* package) {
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
        throw std::runtime_error("no display to show the wizard on");
    }

    // A session that goes away (a logout, a polite kill, Ctrl+C where the wizard was started)
    // ends the wizard as a close would, less the question, and then the process by that signal.
    CInterruptCancel endSignals({SIGINT, SIGTERM, SIGHUP});
    const int result = ShowWizard(program, package, packagePath, endSignals);
    endSignals.EndIfInterrupted();
    return result;
}

int Run(char* program, const std::vector<std::wstring>& arguments) {
    const CCommandLine commandLine(arguments);
    const std::vector<std::wstring>& paths = commandLine.GetPaths();
    // Help and version are answered before anything else starts: no display, no working folder.
    switch (commandLine.GetAction()) {
    case CCommandLine::Action::Help:
        return Print(HelpText());
    case CCommandLine::Action::Version:
        return Print(VersionText());
    case CCommandLine::Action::Build: {
        CFreeImageSession freeImage;
        return BuildPackage(paths[0], paths[1], commandLine);
    }
    case CCommandLine::Action::Check: {
        CFreeImageSession freeImage;
        return CheckPackages(paths, commandLine);
    }
    case CCommandLine::Action::Unpack: {
        CFreeImageSession freeImage;
        return UnpackPackage(paths[0], paths[1], commandLine);
    }
    case CCommandLine::Action::Init: {
        CFreeImageSession freeImage;
        return InitFolder(paths, commandLine);
    }
    case CCommandLine::Action::Wizard:
    case CCommandLine::Action::OpenPackage:
        break;
    }
    CFreeImageSession freeImage;
    return RunWizard(program, paths.empty() ? nullptr : &paths[0]);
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
