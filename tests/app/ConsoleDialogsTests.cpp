/*
 * Checks the console yes/no question against typed answers. Each case feeds its text through an
 * in-memory input stream and captures what is printed in an in-memory output stream. It then
 * compares AskYesNo's result and the start of the prompt. The table sets the rules: an answer
 * counts only from an interactive console, and a blank line takes the question's default. End of
 * input is never Yes, and anything but a recognised yes is No.
 */
#include "app/ConsoleDialogs.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

struct Answer {
    const char* typed;
    bool interactive;
    bool yes;
    DefaultAnswer byDefault = DefaultAnswer::No;
};

class ConsoleQuestion : public ::testing::TestWithParam<Answer> {};

} // namespace

// Only a Yes from a terminal, typed or the question's default taken with an empty line, says Yes.
TEST_P(ConsoleQuestion, SaysYesOnlyWhenTheUserDoes) {
    std::string typed = GetParam().typed;
    // The extra byte keeps the buffer size above zero even for the empty answer.
    File input(fmemopen(typed.data(), typed.size() + 1, "r"));
    char* written = nullptr;
    std::size_t size = 0;
    File output(open_memstream(&written, &size));
    ASSERT_TRUE(input && output);

    CConsoleDialogs dialogs(input.get(), output.get(), GetParam().interactive);
    EXPECT_EQ(
        dialogs.AskYesNo(nullptr, L"Replace \u00E9?", L"Confirm Save As", GetParam().byDefault),
        GetParam().yes);
    // Closing the memory stream flushes it and sets written and size, so reading them before this
    // would see an incomplete buffer.
    output.reset();
    const std::string shown(written, size);
    // open_memstream's buffer belongs to the caller once the stream is closed.
    std::free(written);
    const std::string choices = GetParam().byDefault == DefaultAnswer::Yes ? "[Y/n]" : "[y/N]";
    // rfind at position 0 checks only that the output starts with the prompt, its wide letter
    // written out as UTF-8, and then the choices. The capital letter marks the default.
    EXPECT_EQ(shown.rfind("Replace \xC3\xA9? " + choices + " ", 0), 0u) << shown;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ConsoleQuestion,
    ::testing::Values(
        Answer{.typed = "y\n", .interactive = true, .yes = true},
        Answer{.typed = " Yes \n", .interactive = true, .yes = true},
        Answer{.typed = "\n", .interactive = true, .yes = false},
        Answer{.typed = "n\n", .interactive = true, .yes = false},
        Answer{.typed = "yep\n", .interactive = true, .yes = false},
        Answer{.typed = "", .interactive = true, .yes = false},
        Answer{.typed = "y\n", .interactive = false, .yes = false},
        Answer{.typed = " \n", .interactive = true, .yes = true, .byDefault = DefaultAnswer::Yes},
        Answer{.typed = "n\n", .interactive = true, .yes = false, .byDefault = DefaultAnswer::Yes},
        Answer{.typed = "", .interactive = true, .yes = false, .byDefault = DefaultAnswer::Yes},
        Answer{
            .typed = "\n", .interactive = false, .yes = false, .byDefault = DefaultAnswer::Yes}));
