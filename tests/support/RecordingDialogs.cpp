/*
 * Stands in for the application's dialogs while the object lives. The constructor installs it
 * through SetDialogs and keeps what that call returns, and the destructor hands that back. Each
 * dialog call appends a record to a public vector. Where the dialog gives an answer, the call
 * takes it from the front of a public queue that the test fills beforehand.
 */
#include "support/RecordingDialogs.h"

#include <utility>

namespace testing_support {

RecordingDialogs::RecordingDialogs() : previous_(SetDialogs(this)) {}

RecordingDialogs::~RecordingDialogs() {
    SetDialogs(previous_);
}

void RecordingDialogs::ShowError(QWidget* owner, const std::wstring& text) {
    shown.push_back({.kind = Shown::Kind::Error, .text = text, .owner = owner});
}

void RecordingDialogs::ShowWarnings(QWidget* owner, const std::wstring& summary,
                                    const std::vector<std::wstring>& items) {
    shown.push_back(
        {.kind = Shown::Kind::Warnings, .text = summary, .owner = owner, .items = items});
}

bool RecordingDialogs::AskYesNo(QWidget* owner, const std::wstring& text,
                                const std::wstring& caption, DefaultAnswer byDefault) {
    shown.push_back({.kind = Shown::Kind::Question,
                     .text = text,
                     .owner = owner,
                     .caption = caption,
                     .byDefault = byDefault});
    // An empty queue answers No, so an unplanned question never blocks the test.
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

namespace {

template <typename T>
T TakeFront(std::deque<T>& queue) {
    // A default-constructed T is the empty answer, an empty path or list, which callers read as a
    // cancel.
    if (queue.empty())
        return {};
    T front = std::move(queue.front());
    queue.pop_front();
    return front;
}

} // namespace

std::wstring RecordingDialogs::BrowseForFile(QWidget* owner, const FileFilter& filter) {
    browsed.push_back({.kind = Browsed::Kind::File, .owner = owner, .filter = filter});
    return TakeFront(files);
}

std::vector<std::wstring> RecordingDialogs::BrowseForPictures(QWidget* owner) {
    // The record keeps the filter PictureFilter gives, so tests can check it as they check a file
    // filter.
    browsed.push_back({.kind = Browsed::Kind::Pictures, .owner = owner, .filter = PictureFilter()});
    return TakeFront(pictures);
}

std::wstring RecordingDialogs::BrowseForFolder(QWidget* owner, const std::wstring&,
                                               const std::wstring& start) {
    browsed.push_back({.kind = Browsed::Kind::Folder, .owner = owner, .start = start});
    return TakeFront(folders);
}

bool RecordingDialogs::ShowFolder(const std::wstring& folder) {
    foldersShown.push_back(folder);
    // Unlike a question, the file manager succeeds once its queue is empty.
    if (fileManagerAnswers.empty())
        return true;
    const bool answer = fileManagerAnswers.front();
    fileManagerAnswers.pop_front();
    return answer;
}

std::vector<std::wstring> RecordingDialogs::Texts() const {
    // Only the text of each record is kept, so a warning contributes its summary and not its
    // items.
    std::vector<std::wstring> texts;
    for (const Shown& entry : shown)
        texts.push_back(entry.text);
    return texts;
}

} // namespace testing_support
