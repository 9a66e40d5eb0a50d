#pragma once

#include "app/Dialogs.h"

#include <deque>
#include <string>
#include <vector>

namespace testing_support {

// Stands in for the user while it lives: records every message and answers questions from a
// queue (No once the queue is empty), so no test ever waits on a dialog.
class RecordingDialogs : public IDialogs {
public:
    struct Shown {
        enum class Kind { Error, Question } kind;
        std::wstring text;
        QWidget* owner;
        std::wstring caption; // questions only
    };

    RecordingDialogs();
    ~RecordingDialogs() override;
    RecordingDialogs(const RecordingDialogs&) = delete;
    RecordingDialogs& operator=(const RecordingDialogs&) = delete;

    void ShowError(QWidget* owner, const std::wstring& text) override;
    bool AskYesNo(QWidget* owner, const std::wstring& text, const std::wstring& caption) override;

    std::deque<bool> answers;
    std::vector<Shown> shown;

    // The texts shown, in order, whatever their kind.
    std::vector<std::wstring> Texts() const;

private:
    IDialogs* previous_;
};

} // namespace testing_support
