#pragma once

#include "app/Dialogs.h"

#include <QStringList>

// The dialogs of the windowed program: message boxes owned by the window that asks, and the
// toolkit's file and folder dialogs. Each kind of file dialog opens in the folder last used for
// its kind, kept in the application's settings from one run to the next.
class CQtDialogs : public IDialogs {
public:
    // The kinds of file the dialogs remember a folder for.
    enum class FolderKind { Pictures, Packages, Descriptions, Destination };

    void ShowError(QWidget* owner, const std::wstring& text) override;
    // The first few items show under the summary; when there are more, every item is in the
    // message's details.
    void ShowWarnings(QWidget* owner, const std::wstring& summary,
                      const std::vector<std::wstring>& items) override;
    bool AskYesNo(QWidget* owner, const std::wstring& text, const std::wstring& caption,
                  DefaultAnswer byDefault) override;
    std::wstring BrowseForFile(QWidget* owner, const FileFilter& filter) override;
    std::vector<std::wstring> BrowseForPictures(QWidget* owner) override;
    std::wstring BrowseForFolder(QWidget* owner, const std::wstring& title,
                                 const std::wstring& start) override;
    bool ShowFolder(const std::wstring& folder) override;

    // The kind of a file dialog, told by its first file type: packages, descriptions, and
    // pictures for anything else.
    static FolderKind KindOf(const FileFilter& filter);
    // The folder last used for `kind`, empty when none is known or it has gone since.
    static QString LastFolder(FolderKind kind);
    static void RememberFolder(FolderKind kind, const QString& folder);

    // The filter as file dialog name filters. File systems here tell upper from lower case,
    // users' cameras do not: every pattern matches its extension in any case, so photo.JPG
    // shows beside photo.jpg.
    static QStringList NameFilters(const FileFilter& filter);
};
