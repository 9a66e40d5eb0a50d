#include "support/RecordingDialogs.h"

namespace testing_support {

RecordingDialogs::RecordingDialogs() : previous_(SetDialogs(this)) {}

RecordingDialogs::~RecordingDialogs() {
    SetDialogs(previous_);
}

void RecordingDialogs::ShowError(QWidget* owner, const std::wstring& text) {
    shown.push_back({Shown::Kind::Error, text, owner, {}});
}

bool RecordingDialogs::AskYesNo(QWidget* owner, const std::wstring& text,
                                const std::wstring& caption) {
    shown.push_back({Shown::Kind::Question, text, owner, caption});
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

std::vector<std::wstring> RecordingDialogs::Texts() const {
    std::vector<std::wstring> texts;
    for (const Shown& entry : shown)
        texts.push_back(entry.text);
    return texts;
}

} // namespace testing_support
