#pragma once

#include <exception>
#include <string>

// A file named inside a message: the path's last element in double quotes, its controls shown
// as escapes (characters::ShownName), with an ampersand before every double quote or ampersand
// inside it.
std::wstring QuotedFileName(const std::wstring& path);

// The texts the user reads in message boxes. They go through the toolkit's translation, so the
// wizard shows them in the user's language; build mode installs no translation and keeps them
// in English, as the scripts that read its standard error expect.

// What is said of a file chosen as a picture that cannot be shown.
std::wstring InvalidPictureMessage(const std::wstring& path);

// A description file that cannot be read.
std::wstring InvalidDescriptionMessage();

// A file chosen as a package that does not open as one. The reason goes on a second line
// (WithCause): no such file, not a zip archive, no description.txt in it, a limit passed.
std::wstring NotAPackageMessage();

// The question before a package replaces the file at `path`, and its caption.
std::wstring ReplaceFileQuestion(const std::wstring& path);
std::wstring ReplaceFileCaption();

// A package that could not be written.
std::wstring SaveFailedMessage();

// The cause of a failure that names its file (characters::CFileFailure), for a line under the
// fixed message: the file and why it failed, such as "\"cat.png\": not a picture", with the
// system's own reason where there is one. Empty for any other failure: those say nothing a user
// could act on.
std::wstring FailureCause(const std::exception_ptr& failure);

// Only the reason of FailureCause, for a line that names the file in its own way: why `cause`
// failed on the file at `path`, such as "not a picture".
std::wstring FailureReason(const std::wstring& path, const std::exception_ptr& cause);

// `message`, with the failure's cause on a second line when it has one.
std::wstring WithCause(const std::wstring& message, const std::exception_ptr& failure);
