#include "app/ConsoleDialogs.h"

#include "characters/Utf8.h"

#include <cctype>
#include <string>
#include <unistd.h>

CConsoleDialogs::CConsoleDialogs(std::FILE* input, std::FILE* output, bool interactive)
    : input_(input), output_(output), interactive_(interactive ? 1 : 0) {}

void CConsoleDialogs::ShowError(QWidget*, const std::wstring& text) {
    std::FILE* out = output_ ? output_ : stderr;
    std::fprintf(out, "%s\n", characters::ToUtf8(text).c_str());
    std::fflush(out);
}

bool CConsoleDialogs::AskYesNo(QWidget*, const std::wstring& text) {
    std::FILE* in = input_ ? input_ : stdin;
    std::FILE* out = output_ ? output_ : stderr;
    const bool interactive = interactive_ >= 0 ? interactive_ == 1 : ::isatty(::fileno(in)) == 1;

    std::fprintf(out, "%s [y/N] ", characters::ToUtf8(text).c_str());
    if (!interactive) {
        std::fprintf(out, "n (no terminal to answer on)\n");
        std::fflush(out);
        return false;
    }
    std::fflush(out);

    std::string answer;
    for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in))
        answer += static_cast<char>(c);
    while (!answer.empty() && std::isspace(static_cast<unsigned char>(answer.back())))
        answer.pop_back();
    const std::size_t start = answer.find_first_not_of(" \t");
    answer = start == std::string::npos ? std::string() : answer.substr(start);
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes" || answer == "YES";
}
