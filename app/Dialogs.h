#pragma once

#include <string>
#include <vector>

class QWidget;

// One entry of a file dialog's type list: what the user reads, and the patterns it stands for,
// separated by ';' ("*.jpg;*.png").
struct FileType {
    std::wstring description;
    std::wstring pattern;

    bool operator==(const FileType&) const = default;
};
using FileFilter = std::vector<FileType>;

// Every file: the last entry of each filter.
FileType AnyFileType();

// The pictures the wizard accepts for avatars and poses, then every file; the first entry is
// the one selected when the dialog opens. Made on each call, in the language of the moment.
FileFilter PictureFilter();

// The answer a question gives when the user only confirms it (Enter, or an empty line on the
// terminal). A question whose Yes throws something away defaults to No.
enum class DefaultAnswer { No, Yes };

// The one way the application talks to the user outside its pages: the wizard answers with
// message boxes and file dialogs, build mode with the terminal, tests with a recorder. The
// character library never shows anything; only the operations that own a user-facing message
// come here.
class IDialogs {
public:
    virtual ~IDialogs() = default;

    // An error message with nothing to decide. `owner` may be null.
    virtual void ShowError(QWidget* owner, const std::wstring& text) = 0;
    // Things the user should know of that stopped nothing, such as what an open or a load could
    // not take as it was: `summary` says what happened, each of `items` is one thing, whole in
    // itself. The wizard shows them together in one message; the terminal writes one "warning: "
    // line per item, for scripts to read, and leaves the summary out.
    virtual void ShowWarnings(QWidget* owner, const std::wstring& summary,
                              const std::vector<std::wstring>& items) = 0;
    // A question answered Yes (true) or No (false), under its own caption; taken for granted, it
    // gives `byDefault`. Escape, or nobody there to answer, gives No.
    virtual bool AskYesNo(QWidget* owner, const std::wstring& text, const std::wstring& caption,
                          DefaultAnswer byDefault) = 0;

    // One existing file chosen with `filter`; empty when the user cancels.
    virtual std::wstring BrowseForFile(QWidget* owner, const FileFilter& filter) = 0;
    // Any number of existing files chosen with the picture filter, full paths in the order the
    // dialog gives them; empty when the user cancels.
    virtual std::vector<std::wstring> BrowseForPictures(QWidget* owner) = 0;
    // An existing folder, starting at `start` (may be empty); empty when the user cancels.
    virtual std::wstring BrowseForFolder(QWidget* owner, const std::wstring& title,
                                         const std::wstring& start) = 0;

    // Shows `folder` in the desktop's file manager: false when nothing could show it, as
    // without a desktop, which is the default.
    virtual bool ShowFolder(const std::wstring& folder);
};

// The dialogs in force: the last ones installed (the wizard installs its windows'), else the
// terminal's (CConsoleDialogs).
IDialogs& GetDialogs();

// Installs `dialogs` (not owned; it must outlive its use) and returns the previous ones, or null
// when the stand-in was in force. Installing null restores the stand-in.
IDialogs* SetDialogs(IDialogs* dialogs);
