#include "support/Command.h"

#include <cstdio>
#include <sys/wait.h>

namespace testing_support {

namespace {

// Owns the pipe of a child command, so it is reaped even when reading its output fails.
class CommandPipe {
public:
    explicit CommandPipe(const std::string& command) : pipe_(::popen(command.c_str(), "r")) {}
    ~CommandPipe() {
        if (pipe_ != nullptr)
            ::pclose(pipe_);
    }
    CommandPipe(const CommandPipe&) = delete;
    CommandPipe& operator=(const CommandPipe&) = delete;

    FILE* Get() const { return pipe_; }
    // The child's wait status, or -1.
    int Close() {
        FILE* const pipe = pipe_;
        pipe_ = nullptr;
        return ::pclose(pipe);
    }

private:
    FILE* pipe_;
};

} // namespace

// Runs a shell command, standard error folded into the output.
CommandResult RunCommand(const std::string& command) {
    CommandResult result;
    CommandPipe pipe(command + " 2>&1");
    if (pipe.Get() == nullptr)
        return result;
    char buffer[4096];
    while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, pipe.Get()))
        result.output.append(buffer, count);
    const int status = pipe.Close();
    if (status != -1 && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
} // namespace testing_support
