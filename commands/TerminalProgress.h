#pragma once

#include "characters/work/Progress.h"

#include <cstdio>

// Shows a long piece of work on one terminal line, rewritten in place at each step ("Picture 3
// of 25: pose.jpg") and cleared at the end, so that whatever is printed next starts on a clean
// line. When the output is no terminal nothing at all is written: logs stay as they were.
class CTerminalProgress : public characters::IProgress {
public:
    // Standard error, when it is a terminal.
    CTerminalProgress();
    // For tests: write to `output`, treating it as a terminal of `columns` when `interactive`.
    CTerminalProgress(std::FILE* output, bool interactive, unsigned columns);
    ~CTerminalProgress() override;
    CTerminalProgress(const CTerminalProgress&) = delete;
    CTerminalProgress& operator=(const CTerminalProgress&) = delete;

    void Advance(std::size_t done, std::size_t total, const std::wstring& current) override;
    // Removes the line, if one is shown.
    void Clear();

private:
    std::FILE* output_;
    bool interactive_;
    unsigned columns_;
    bool shown_ = false;
};
