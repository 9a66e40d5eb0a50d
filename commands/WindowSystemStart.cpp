/*
 * Builds the no-display advice and the message handler that stands in for Qt's while the
 * application object starts. The handler, the held messages and the program name are static and
 * share one mutex, because Qt calls a plain function. The constructor installs Hold, and Finish
 * restores the previous handler and replays what was held, only once.
 */
#include "commands/WindowSystemStart.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

std::string NoDisplayText(const std::string& invokedAs, const std::string& reason) {
    return "no display to show the wizard on" + (reason.empty() ? "" : ": " + reason) +
           "\nStart it from a desktop session (X11 or Wayland), or build a package without it:\n "
           " " +
           invokedAs + " DESCRIPTION PACKAGE\n" + invokedAs + " --help tells more.";
}

CWindowSystemStart::CWindowSystemStart(std::string invokedAs)
    : previous_(qInstallMessageHandler(&Hold)) {
    const std::lock_guard lock(mutex);
    program = std::move(invokedAs);
}

CWindowSystemStart::~CWindowSystemStart() {
    Finish();
}

void CWindowSystemStart::Finish() {
    if (finished_)
        return;
    finished_ = true;
    qInstallMessageHandler(previous_);
    const std::lock_guard lock(mutex);
    for (const Held& message : held) {
        const QMessageLogContext context(message.file.c_str(), message.line,
                                         message.function.c_str(), message.category.c_str());
        // With no previous handler, Qt's default output takes each held message.
        previous_ ? previous_(message.type, context, message.text)
                  : qt_message_output(message.type, context, message.text);
    }
    held.clear();
}

void CWindowSystemStart::Hold(QtMsgType type, const QMessageLogContext& context,
                              const QString& text) {
    const std::lock_guard lock(mutex);
    // A fatal message ends the process at once with exit code 1 and uses the first line of the
    // earliest held message as the reason. _Exit runs no destructors or atexit handlers.
    if (type == QtFatalMsg) {
        const std::string advice = NoDisplayText(
            program, held.empty()
                         ? std::string()
                         : held.front().text.section(QLatin1Char('\n'), 0, 0).toStdString());
        std::fprintf(stderr, "%s\n", advice.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    held.push_back({.type = type,
                    .file = context.file ? context.file : "",
                    .line = context.line,
                    .function = context.function ? context.function : "",
                    .category = context.category ? context.category : "",
                    .text = text});
}
