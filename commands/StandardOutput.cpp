#include "commands/StandardOutput.h"

#include <cstdio>
#include <stdexcept>

int Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        throw std::runtime_error("cannot write to standard output");
    return 0;
}
