#include "app/MessageText.h"

#include "characters/PathText.h"

#include <QCoreApplication>
#include <QString>

std::wstring QuotedFileName(const std::wstring& path) {
    std::wstring name = characters::LastElement(path, characters::Separators::Local);
    if (name.empty() && !path.empty()) {
        // A trailing separator names the folder itself.
        name = L".";
    }
    std::wstring quoted = L"\"";
    for (const wchar_t c : name) {
        if (c == L'"' || c == L'&')
            quoted += L'&';
        quoted += c;
    }
    return quoted + L"\"";
}

std::wstring InvalidPictureMessage(const std::wstring& path) {
    return QCoreApplication::translate(
               "MessageText",
               "The %1 is not a valid image file, or its format not currently supported.")
        .arg(QString::fromStdWString(QuotedFileName(path)))
        .toStdWString();
}

std::wstring InvalidDescriptionMessage() {
    return QCoreApplication::translate("MessageText",
                                       "An error occurred with this Character description file.")
        .toStdWString();
}

std::wstring NotAPackageMessage() {
    return QCoreApplication::translate("MessageText", "There is not an Velmora Character package.")
        .toStdWString();
}

std::wstring ReplaceFileQuestion(const std::wstring& path) {
    return QCoreApplication::translate("MessageText",
                                       "File %1 already exists.\nDo you want to replace it?")
        .arg(QString::fromStdWString(QuotedFileName(path)))
        .toStdWString();
}

std::wstring ReplaceFileCaption() {
    return QCoreApplication::translate("MessageText", "Confirm Save As").toStdWString();
}

std::wstring SaveFailedMessage() {
    return QCoreApplication::translate("MessageText", "Unable to save file.").toStdWString();
}
