/*
 * Provides the file filters offered when browsing, with translated labels, and a process-wide
 * dialogs hook. GetDialogs returns the installed implementation, or a console one while none is
 * installed.
 */
#include "app/Dialogs.h"

#include "app/ConsoleDialogs.h"

#include <QCoreApplication>

namespace {

IDialogs* installed = nullptr;

} // namespace

FileType AnyFileType() {
    return {QCoreApplication::translate("FileFilter", "All Files").toStdWString(), L"*"};
}

FileFilter PictureFilter() {
    return {
        {QCoreApplication::translate(
             "FileFilter",
             "All Picture Files (*.jpg;*.png;*.bmp;*.gif;*.heic;*.heif;*.avif;*.webp;*.tif;*.tiff)")
             .toStdWString(),
         L"*.jpg;*.png;*.bmp;*.gif;*.heic;*.heif;*.avif;*.webp;*.tif;*.tiff"},
        AnyFileType(),
    };
}

// By default no folder is shown, and false tells the caller so.
bool IDialogs::ShowFolder(const std::wstring&) {
    return false;
}

IDialogs& GetDialogs() {
    // Created on the first call and kept for the process's life.
    static CConsoleDialogs console;
    return installed ? *installed : console;
}

// Returns the previous one so a caller can restore it; installing null falls back to the console
// dialogs.
IDialogs* SetDialogs(IDialogs* dialogs) {
    IDialogs* previous = installed;
    installed = dialogs;
    return previous;
}
