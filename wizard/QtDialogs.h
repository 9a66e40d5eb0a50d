#pragma once

#include "app/Dialogs.h"

#include <QStringList>

// The dialogs of the windowed program: message boxes owned by the window that asks, and the
// toolkit's file and folder dialogs.
class CQtDialogs : public IDialogs {
public:
    void ShowError(QWidget* owner, const std::wstring& text) override;
    bool AskYesNo(QWidget* owner, const std::wstring& text, const std::wstring& caption) override;
    std::wstring BrowseForFile(QWidget* owner, const FileFilter& filter) override;
    std::vector<std::wstring> BrowseForPictures(QWidget* owner) override;
    std::wstring BrowseForFolder(QWidget* owner, const std::wstring& title,
                                 const std::wstring& start) override;

    // The filter as file dialog name filters. File systems here tell upper from lower case,
    // users' cameras do not: every pattern matches its extension in any case, so photo.JPG
    // shows beside photo.jpg. "*.*" means every file, with or without an extension.
    static QStringList NameFilters(const FileFilter& filter);
};
