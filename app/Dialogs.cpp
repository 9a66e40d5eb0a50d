#include "app/Dialogs.h"

#include "characters/files/Utf8.h"

#include <QCoreApplication>
#include <cstdio>

namespace {

// In force until the program installs its own dialogs (and for tests and benchmarks that install
// none): nobody is there to answer, but a message still reaches standard error.
class CNobodyDialogs : public IDialogs {
public:
    // Standard error that cannot be written to leaves nobody to tell.
    void ShowError(QWidget*, const std::wstring& text) override {
        (void)std::fprintf(stderr, "%s\n", characters::ToUtf8(text).c_str());
    }
    void ShowWarnings(QWidget*, const std::wstring&,
                      const std::vector<std::wstring>& items) override {
        for (const std::wstring& item : items)
            (void)std::fprintf(stderr, "warning: %s\n", characters::ToUtf8(item).c_str());
    }
    bool AskYesNo(QWidget*, const std::wstring&, const std::wstring&, DefaultAnswer) override {
        return false;
    }
    std::wstring BrowseForFile(QWidget*, const FileFilter&) override { return {}; }
    std::vector<std::wstring> BrowseForPictures(QWidget*) override { return {}; }
    std::wstring BrowseForFolder(QWidget*, const std::wstring&, const std::wstring&) override {
        return {};
    }
};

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

bool IDialogs::ShowFolder(const std::wstring&) {
    return false;
}

IDialogs& GetDialogs() {
    static CNobodyDialogs nobody;
    return installed ? *installed : nobody;
}

IDialogs* SetDialogs(IDialogs* dialogs) {
    IDialogs* previous = installed;
    installed = dialogs;
    return previous;
}
