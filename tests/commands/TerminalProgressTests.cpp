#include "commands/TerminalProgress.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

// What the progress line wrote, read back from a temporary file standing in for the terminal.
std::string Written(std::FILE* file) {
    std::string text;
    std::rewind(file);
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text += static_cast<char>(c);
    return text;
}

TEST(TerminalProgress, RewritesOneLineAndClearsItAtTheEnd) {
    std::FILE* terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    {
        CTerminalProgress progress(terminal, true, 30);
        progress.Advance(0, 2, L"avatar.png");
        progress.Advance(1, 2, L"a rather long name for a pose.png");
        progress.Advance(2, 2, L"");
    }
    EXPECT_EQ(Written(terminal), "\r\x1b[KPicture 1 of 2: avatar.png"
                                 "\r\x1b[KPicture 2 of 2: a rather long"
                                 "\r\x1b[K")
        << "cut to the terminal's width, so the line never wraps";
    std::fclose(terminal);
}

// The progress line is rewritten in place: a name that moved the cursor or ended the line would
// leave its pieces on the terminal.
TEST(TerminalProgress, ShowsNamesWithTheirControlsEscaped) {
    std::FILE* terminal = std::tmpfile();
    ASSERT_NE(terminal, nullptr);
    {
        CTerminalProgress progress(terminal, true, 80);
        progress.Advance(0, 2, L"a\nb\x1b[2J\u202E.png");
    }
    EXPECT_EQ(Written(terminal), "\r\x1b[KPicture 1 of 2: a\\nb\\x1b[2J\\u202e.png\r\x1b[K");
    std::fclose(terminal);
}

TEST(TerminalProgress, WritesNothingWithoutATerminalAndClearsWhenCutShort) {
    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    {
        CTerminalProgress log(file, false, 80);
        log.Advance(0, 3, L"a.png");
    }
    EXPECT_EQ(Written(file), "");
    {
        CTerminalProgress cancelled(file, true, 80);
        cancelled.Advance(0, 3, L"a.png");
    }
    EXPECT_EQ(Written(file), "\r\x1b[KPicture 1 of 3: a.png\r\x1b[K");
    std::fclose(file);
}

} // namespace
