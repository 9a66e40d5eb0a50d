#pragma once

#include "app/Dialogs.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// Stands in for the user while it lives: records every message and every file or folder dialog,
// and answers from queues (No, or cancel, once a queue is empty), so no test ever waits on a
// dialog.
class RecordingDialogs : public IDialogs {
public:
    struct Shown {
        enum class Kind { Error, Question, Warnings } kind;
        std::wstring text; // for warnings, the summary
        QWidget* owner;
        std::wstring caption{};                   // questions only
        std::optional<DefaultAnswer> byDefault{}; // questions only
        std::vector<std::wstring> items{};        // warnings only
    };

    RecordingDialogs();
    ~RecordingDialogs() override;
    RecordingDialogs(const RecordingDialogs&) = delete;
    RecordingDialogs& operator=(const RecordingDialogs&) = delete;

    void ShowError(QWidget* owner, const std::wstring& text) override;
    void ShowWarnings(QWidget* owner, const std::wstring& summary,
                      const std::vector<std::wstring>& items) override;
    bool AskYesNo(QWidget* owner, const std::wstring& text, const std::wstring& caption,
                  DefaultAnswer byDefault) override;

    struct Browsed {
        enum class Kind { File, Pictures, Folder } kind;
        QWidget* owner;
        FileFilter filter{};  // files and pictures
        std::wstring start{}; // folders only
    };

    std::wstring BrowseForFile(QWidget* owner, const FileFilter& filter) override;
    std::vector<std::wstring> BrowseForPictures(QWidget* owner) override;
    std::wstring BrowseForFolder(QWidget* owner, const std::wstring& title,
                                 const std::wstring& start) override;
    bool ShowFolder(const std::wstring& folder) override;

    std::deque<bool> answers;
    std::vector<Shown> shown;

    // What the file and folder dialogs answer, in order; an empty answer is a cancel.
    std::deque<std::wstring> files;
    std::deque<std::vector<std::wstring>> pictures;
    std::deque<std::wstring> folders;
    std::vector<Browsed> browsed;
    // The folders shown in the file manager, in order, and whether it could show each (it can,
    // once the queue is empty).
    std::vector<std::wstring> foldersShown;
    std::deque<bool> fileManagerAnswers;

    // The texts shown, in order, whatever their kind.
    std::vector<std::wstring> Texts() const;

private:
    IDialogs* previous_;
};

} // namespace testing_support
