/*
 * Turns failures and fixed situations into the texts a user reads, each passed through the
 * toolkit's translation under the "MessageText" context. FailureCause is the way in for a failure:
 * it unwraps a characters::CFileFailure, and Reason rethrows the failure's inner cause and maps
 * each exception type it knows to a short phrase. Reason hands picture refusals and package
 * refusals to their own switch functions. Where an exception carries no reason of its own,
 * Unreadable opens the file once to get the system's reason. QuotedFileName gives the name shown
 * before each reason, and WithCause puts that line under a fixed message.
 */
#include "app/MessageText.h"

#include "app/PackageRefusal.h"
#include "characters/character/Exception.h"
#include "characters/description/DescriptionTooLarge.h"
#include "characters/export/PackageOverBudget.h"
#include "characters/files/FileFailure.h"
#include "characters/files/Filesystem.h"
#include "characters/files/PathText.h"
#include "characters/files/ShownName.h"
#include "characters/files/Utf8.h"
#include "characters/pictures/PictureRefusal.h"
#include "characters/zip/PackageLimits.h"

#include <QCoreApplication>
#include <QLocale>
#include <QString>
#include <boost/property_tree/ptree.hpp>
#include <boost/system/system_error.hpp>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ios>
#include <system_error>

// Only the last element of the path is shown. A double quote or ampersand in it gets an ampersand
// before it: the name a&"b becomes "a&&&"b" once quoted.
std::wstring QuotedFileName(const std::wstring& path) {
    std::wstring name = characters::LastElement(path, characters::Separators::Local);
    if (name.empty() && !path.empty()) {
        // A trailing separator names the folder itself.
        name = L".";
    }
    std::wstring quoted = L"\"";
    // The escaping runs over the shown name, after controls have already become visible escapes.
    for (const wchar_t c : characters::ShownName(name)) {
        if (c == L'"' || c == L'&')
            quoted += L'&';
        quoted += c;
    }
    return quoted + L"\"";
}

// The quoted name goes in through arg, so a %-sequence inside a file name is not read as a
// placeholder of the template.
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
    return QCoreApplication::translate("MessageText", "This is not a Velmora Character package.")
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

namespace {

// The texts are marked where they stand, for the translation tools to find them.
QString Translated(const char* text) {
    // Looks the text up under the same context the QT_TRANSLATE_NOOP marks use. With no translator
    // installed it returns the English text unchanged.
    return QCoreApplication::translate("MessageText", text);
}

// Why the file cannot be read at all, in the system's words; empty when it can be.
QString Unreadable(const std::wstring& path) {
    // Opens the file by the UTF-8 form of its path, reading in binary. On failure, errno is read
    // at once, before any other call can change it.
    std::FILE* file = std::fopen(characters::ToUtf8(path).c_str(), "rb");
    if (file == nullptr)
        return QString::fromLocal8Bit(std::strerror(errno));
    (void)std::fclose(file); // only opened to see whether it opens
    // An empty result means the file opened, and callers then fall back to their own wording.
    return {};
}

// Why the picture gate or a decoder would not take the picture.
QString PictureRefusalReason(const std::wstring& path, const characters::CPictureRefusal& refusal) {
    using Kind = characters::CPictureRefusal::Kind;
    // The kinds that carry a format name or numbers are answered at once. notAPicture and damaged
    // fall through so the file can first be tried for opening.
    switch (refusal.GetKind()) {
    case Kind::unreadFormat:
        return Translated(QT_TRANSLATE_NOOP("MessageText", "a %1 picture, which the program does "
                                                           "not read"))
            .arg(QString::fromStdString(refusal.FormatName()));
    case Kind::endsEarly:
        return Translated(QT_TRANSLATE_NOOP("MessageText", "damaged picture (it ends early)"));
    case Kind::tooLarge:
        // Each arg fills the lowest placeholder still left. Width 9000, Height 8000 and Limit
        // 50000000 give "picture too large (9000 x 8000 pixels, at most 50000000)".
        return Translated(QT_TRANSLATE_NOOP("MessageText",
                                            "picture too large (%1 x %2 pixels, at most %3)"))
            .arg(refusal.Width())
            .arg(refusal.Height())
            .arg(refusal.Limit());
    case Kind::tooCostly:
        return Translated(QT_TRANSLATE_NOOP("MessageText", "picture too costly to decode (%1 "
                                                           "scans, at most %2 at its size)"))
            .arg(refusal.Scans())
            .arg(refusal.Limit());
    case Kind::notAPicture:
    case Kind::damaged:
        break;
    }
    // A file that cannot even be opened reads as no picture: the system tells the real reason.
    const QString unreadable = Unreadable(path);
    // The refusal's own kind chooses the text only when the file does open.
    if (!unreadable.isEmpty())
        return unreadable;
    return refusal.GetKind() == Kind::damaged
               ? Translated(QT_TRANSLATE_NOOP("MessageText", "damaged picture"))
               : Translated(QT_TRANSLATE_NOOP("MessageText", "not a picture"));
}

// A number of bytes as the user reads it: "4 GiB", "1.5 GiB", whole units without decimals.
QString DataSize(std::uint64_t bytes) {
    // unit climbs by 1024 to the largest power of 1024 not above bytes. It is compared with bytes
    // / 1024 so that unit * 1024 is never formed near the top of the range. For 4294967296, unit
    // ends at 1073741824 with no remainder, so no decimal is shown. For 1610612736 the remainder
    // is 536870912, so one decimal is shown, as in "1.5 GiB". Below 1024, unit stays 1.
    std::uint64_t unit = 1;
    while (unit <= bytes / 1024)
        unit *= 1024;
    return QLocale().formattedDataSize(static_cast<qint64>(bytes), bytes % unit == 0 ? 0 : 1);
}

// Why a file that could be read is no character package.
QString PackageRefusalReason(const CPackageRefusal& refusal) {
    using Why = CPackageRefusal::Why;
    // Every Why value returns from inside the switch. The empty string after it is reached only by
    // a value outside the enumeration.
    switch (refusal.Reason()) {
    case Why::NotAZipArchive:
        return Translated(QT_TRANSLATE_NOOP("MessageText", "not a zip archive"));
    case Why::DamagedArchive:
        return Translated(QT_TRANSLATE_NOOP("MessageText", "damaged zip archive"));
    case Why::EntryOutside:
        return Translated(
            QT_TRANSLATE_NOOP("MessageText", "an entry's name leads out of the package"));
    case Why::NoDescription:
        return Translated(QT_TRANSLATE_NOOP("MessageText", "no description.txt in it"));
    case Why::NotADescription:
        return Translated(QT_TRANSLATE_NOOP("MessageText", "not a character description"));
    case Why::TooManyEntries:
        return Translated(QT_TRANSLATE_NOOP("MessageText",
                                            "more than %1 entries, the most a package may hold"))
            .arg(QLocale().toString(static_cast<qulonglong>(refusal.Limit())));
    case Why::TooLarge:
        return Translated(QT_TRANSLATE_NOOP("MessageText",
                                            "more than %1 unpacked, the most a package may hold"))
            .arg(DataSize(refusal.Limit()));
    case Why::NoRoom:
        return Translated(QT_TRANSLATE_NOOP(
                              "MessageText",
                              "more than %1 unpacked, all the room the temporary folder has left"))
            .arg(DataSize(refusal.Limit()));
    case Why::EntryHeadersDisagree:
        return Translated(QT_TRANSLATE_NOOP(
            "MessageText",
            "an entry's headers disagree, so other programs would read it otherwise"));
    case Why::EntryMethod:
        return Translated(QT_TRANSLATE_NOOP(
            "MessageText", "an entry is packed by a method other than stored or deflated"));
    case Why::EntryEncrypted:
        return Translated(QT_TRANSLATE_NOOP("MessageText", "an entry is encrypted"));
    }
    return {};
}

// Why a step on the file failed, as the user may understand it.
QString Reason(const std::wstring& path, const std::exception_ptr& cause) {
    // Whatever the step said, the file was never reached: its name cannot be written back.
    if (characters::NamesFileWithoutUtf8Name(path))
        return Translated(
            QT_TRANSLATE_NOOP("MessageText", "file name is not valid UTF-8: rename it"));
    // Rethrowing is how the stored cause's type is recovered, and the first matching catch wins.
    // std::ios_base::failure is itself a std::system_error, so it is caught first, to give the
    // file's own reason rather than the stream's code.
    try {
        std::rethrow_exception(cause);
    } catch (const std::ios_base::failure&) {
        // A stream says only that it failed; the file itself tells why.
        const QString unreadable = Unreadable(path);
        return unreadable.isEmpty() ? Translated(QT_TRANSLATE_NOOP("MessageText", "cannot be read"))
                                    : unreadable;
    } catch (const std::system_error& error) {
        return QString::fromLocal8Bit(error.code().message());
    } catch (const boost::system::system_error& error) {
        return QString::fromLocal8Bit(error.code().message());
    } catch (const characters::CDescriptionTooLarge& tooLarge) {
        return Translated(
                   QT_TRANSLATE_NOOP("MessageText", "description too large (%1 bytes, at most %2)"))
            .arg(tooLarge.Size())
            .arg(tooLarge.Limit());
    } catch (const characters::CPackageTooLarge& tooLarge) {
        // Which picks the limit that was passed, and Value supplies its number.
        return tooLarge.Which() == characters::CPackageTooLarge::Limit::entries
                   ? Translated(QT_TRANSLATE_NOOP("MessageText",
                                                  "a package holds at most %1 files, which could "
                                                  "not be opened again"))
                         .arg(tooLarge.Value())
                   : Translated(QT_TRANSLATE_NOOP("MessageText",
                                                  "a package holds at most %1 bytes, which could "
                                                  "not be opened again"))
                         .arg(tooLarge.Value());
    } catch (const characters::CPackageOverBudget& over) {
        // With no picture re-encoded there is no quality to state, so the shorter text leaves it
        // out. Otherwise Smallest is the size reached at LowestQuality.
        if (over.Reencoded() == 0)
            return Translated(QT_TRANSLATE_NOOP("MessageText",
                                                "the package takes %1 bytes, more than the limit "
                                                "of %2 bytes, and re-encodes no picture whose "
                                                "quality could be lowered"))
                .arg(QLocale().toString(static_cast<qulonglong>(over.Smallest())),
                     QLocale().toString(static_cast<qulonglong>(over.Limit())));
        return Translated(QT_TRANSLATE_NOOP("MessageText",
                                            "the package takes %1 bytes even with the pictures it "
                                            "re-encodes at JPEG quality %2, more than the limit "
                                            "of %3 bytes"))
            .arg(QLocale().toString(static_cast<qulonglong>(over.Smallest())))
            .arg(over.LowestQuality())
            .arg(QLocale().toString(static_cast<qulonglong>(over.Limit())));
    } catch (const characters::CPictureRefusal& refusal) {
        return PictureRefusalReason(path, refusal);
    } catch (const characters::CException& error) {
        // The library's own exception text is taken as UTF-8.
        return QString::fromUtf8(error.what());
    } catch (const CPackageRefusal& refusal) {
        return PackageRefusalReason(refusal);
    } catch (const boost::property_tree::ptree_error&) {
        // A description that does not parse may just be a file that cannot be opened. When there
        // is a system reason, it is preferred.
        const QString unreadable = Unreadable(path);
        return unreadable.isEmpty()
                   ? Translated(QT_TRANSLATE_NOOP("MessageText", "not a character description"))
                   : unreadable;
    } catch (const std::exception& error) {
        // Any other step of the library names itself.
        return QString::fromStdString(error.what());
    } catch (...) {
        // An unknown cause gives empty text, which FailureCause turns into no line at all.
        return {};
    }
}

} // namespace

// A null pointer, and any exception other than CFileFailure, give an empty string, so WithCause
// adds nothing. A CFileFailure on a path ending in cat.png, with a notAPicture refusal for a file
// that opens, gives "\"cat.png\": not a picture".
std::wstring FailureCause(const std::exception_ptr& failure) {
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const characters::CFileFailure& named) {
        // Only the avatar can be missing from a character, and then no file is to blame.
        if (named.Path().empty())
            return Translated(QT_TRANSLATE_NOOP("MessageText", "no picture given")).toStdWString();
        const QString reason = Reason(named.Path(), named.Cause());
        if (reason.isEmpty())
            return {};
        // The "%1: %2" layout goes through translation too, so each language can set how the name
        // and the reason are joined.
        return Translated(QT_TRANSLATE_NOOP("MessageText", "%1: %2"))
            .arg(QString::fromStdWString(QuotedFileName(named.Path())), reason)
            .toStdWString();
    } catch (...) {
        return {};
    }
}

// The reason alone, without the quoted name. Unlike FailureCause, it gives a reason for any
// exception type Reason knows, not just file failures.
std::wstring FailureReason(const std::wstring& path, const std::exception_ptr& cause) {
    return Reason(path, cause).toStdWString();
}

std::wstring WithCause(const std::wstring& message, const std::exception_ptr& failure) {
    const std::wstring cause = FailureCause(failure);
    // An empty cause leaves the message untouched, with no trailing newline.
    return cause.empty() ? message : message + L"\n" + cause;
}
