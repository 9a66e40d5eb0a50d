#include "commands/TerminalProgress.h"

#include "characters/files/ShownName.h"
#include "characters/files/Utf8.h"

#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// A line as wide as the terminal would wrap once the cursor moves past its end, and the return
// to its start would then rewrite only the second half.
constexpr unsigned defaultColumns = 80;

unsigned TerminalColumns(int fd) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return defaultColumns;
}

// ANSI: back to the line's start, and everything from the cursor to the end of the line erased.
constexpr char clearLine[] = "\r\x1b[K";

} // namespace

CTerminalProgress::CTerminalProgress()
    : output_(stderr), interactive_(::isatty(STDERR_FILENO) == 1),
      columns_(interactive_ ? TerminalColumns(STDERR_FILENO) : defaultColumns) {}

CTerminalProgress::CTerminalProgress(std::FILE* output, bool interactive, unsigned columns)
    : output_(output), interactive_(interactive), columns_(columns) {}

CTerminalProgress::~CTerminalProgress() {
    Clear();
}

// A terminal that cannot be written to leaves nobody to tell, so write failures are ignored.
void CTerminalProgress::Advance(std::size_t done, std::size_t total, const std::wstring& current) {
    if (!interactive_)
        return;
    if (done >= total) {
        Clear();
        return;
    }
    std::wstring line = L"Picture " + std::to_wstring(done + 1) + L" of " + std::to_wstring(total) +
                        L": " + characters::ShownName(current);
    if (columns_ > 1 && line.size() > columns_ - 1)
        line.resize(columns_ - 1);
    (void)std::fprintf(output_, "%s%s", clearLine, characters::ToUtf8(line).c_str());
    (void)std::fflush(output_);
    shown_ = true;
}

void CTerminalProgress::Clear() {
    if (!shown_)
        return;
    shown_ = false;
    (void)std::fputs(clearLine, output_);
    (void)std::fflush(output_);
}
