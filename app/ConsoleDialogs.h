#pragma once

#include "app/Dialogs.h"

#include <cstdio>

// Messages for a run without windows: texts go to standard error, and a question is asked on
// the terminal when there is one: an empty line gives the question's default, shown in capitals
// ("[y/N]"). Without a terminal, or at the end of the input, nobody can say Yes, so the answer is
// No.
// Nothing is chosen from a terminal: every browse comes back empty, as if cancelled.
class CConsoleDialogs : public IDialogs {
public:
    CConsoleDialogs() = default;
    // For tests: read answers from `input`, treating it as a terminal when `interactive`.
    CConsoleDialogs(std::FILE* input, std::FILE* output, bool interactive);

    void ShowError(QWidget* owner, const std::wstring& text) override;
    void ShowWarnings(QWidget* owner, const std::wstring& summary,
                      const std::vector<std::wstring>& items) override;
    bool AskYesNo(QWidget* owner, const std::wstring& text, const std::wstring& caption,
                  DefaultAnswer byDefault) override;
    std::wstring BrowseForFile(QWidget* owner, const FileFilter& filter) override;
    std::vector<std::wstring> BrowseForPictures(QWidget* owner) override;
    std::wstring BrowseForFolder(QWidget* owner, const std::wstring& title,
                                 const std::wstring& start) override;

private:
    std::FILE* input_ = nullptr;  // null: standard input
    std::FILE* output_ = nullptr; // null: standard error
    int interactive_ = -1;        // -1: ask isatty() on the input
};
