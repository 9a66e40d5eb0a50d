#include "app/Dialogs.h"

#include "app/ConsoleDialogs.h"

namespace {

IDialogs* installed = nullptr;

} // namespace

const FileFilter& PictureFilter() {
    static const FileFilter filter{
        {L"All Picture Files (*.jpg;*.png;*.bmp;*.gif)", L"*.jpg;*.png;*.bmp;*.gif"},
        {L"All Files (*.*)", L"*.*"},
    };
    return filter;
}

IDialogs& GetDialogs() {
    static CConsoleDialogs console;
    return installed ? *installed : console;
}

IDialogs* SetDialogs(IDialogs* dialogs) {
    IDialogs* previous = installed;
    installed = dialogs;
    return previous;
}
