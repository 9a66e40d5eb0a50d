/*
 * Implements the dialogs for runs without windows. Errors and warnings are printed as lines, a
 * yes/no question reads one line of answer, and every browse returns empty. Owner widgets and
 * captions are ignored. Streams left null at construction fall back to standard input and standard
 * error on each call.
 */
#include "app/ConsoleDialogs.h"

#include "characters/files/Utf8.h"

#include <cctype>
#include <string>
#include <unistd.h>

CConsoleDialogs::CConsoleDialogs(std::FILE* input, std::FILE* output, bool interactive)
    : input_(input), output_(output), interactive_(interactive ? 1 : 0) {}

// A terminal that cannot be written to leaves nobody to tell, so write failures are ignored.
void CConsoleDialogs::ShowError(QWidget*, const std::wstring& text) {
    std::FILE* out = output_ ? output_ : stderr;
    (void)std::fprintf(out, "%s\n", characters::ToUtf8(text).c_str());
    (void)std::fflush(out);
}

void CConsoleDialogs::ShowWarnings(QWidget*, const std::wstring&,
                                   const std::vector<std::wstring>& items) {
    std::FILE* out = output_ ? output_ : stderr;
    for (const std::wstring& item : items)
        (void)std::fprintf(out, "warning: %s\n", characters::ToUtf8(item).c_str());
    (void)std::fflush(out);
}

bool CConsoleDialogs::AskYesNo(QWidget*, const std::wstring& text, const std::wstring&,
                               DefaultAnswer byDefault) {
    std::FILE* in = input_ ? input_ : stdin;
    std::FILE* out = output_ ? output_ : stderr;
    // With -1 the input is asked on each question whether it is a terminal; the test constructor
    // fixes it to 0 or 1.
    const bool interactive = interactive_ >= 0 ? interactive_ == 1 : ::isatty(::fileno(in)) == 1;
    const bool yesByDefault = byDefault == DefaultAnswer::Yes;

    (void)std::fprintf(out, "%s %s ", characters::ToUtf8(text).c_str(),
                       yesByDefault ? "[Y/n]" : "[y/N]");
    // The refusal is printed as the answer, so the output shows that the question was asked and
    // what it got.
    if (!interactive) {
        (void)std::fprintf(out, "n (no terminal to answer on)\n");
        (void)std::fflush(out);
        return false;
    }
    (void)std::fflush(out);

    std::string answer;
    int c = std::fgetc(in);
    // Reads up to the newline or the end of input, dropping whitespace and lowercasing, so " Yes
    // \n" becomes "yes".
    for (; c != EOF && c != '\n'; c = std::fgetc(in)) {
        if (!std::isspace(c))
            answer += static_cast<char>(std::tolower(c));
    }
    // Input that ends before the line does is nobody's answer.
    if (answer.empty())
        return c == '\n' && yesByDefault;
    // Any other answer, such as "yep", is No.
    return answer == "y" || answer == "yes";
}

// A terminal offers nothing to choose from, so this behaves like a cancelled browse.
std::wstring CConsoleDialogs::BrowseForFile(QWidget*, const FileFilter&) {
    return {};
}

std::vector<std::wstring> CConsoleDialogs::BrowseForPictures(QWidget*) {
    return {};
}

std::wstring CConsoleDialogs::BrowseForFolder(QWidget*, const std::wstring&, const std::wstring&) {
    return {};
}
