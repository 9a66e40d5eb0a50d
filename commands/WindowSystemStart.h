#pragma once

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

// What a person is told when no wizard can be shown: "no display to show the wizard on", with the
// window system's `reason` after it when there is one, then what to do instead, the program named
// as it was started (`invokedAs`, its argv[0]: scripts/run.sh passes its own name).
std::string NoDisplayText(const std::string& invokedAs, const std::string& reason = {});

// Qt aborts the process when the window system it is pointed at does not answer: no X server at
// $DISPLAY, an unknown QT_QPA_PLATFORM. While this lives (from before the application object is
// made until Finish), Qt's fatal message becomes NoDisplayText on standard error and exit code 1
// instead; what Qt says before that is held back, the first line of it as the reason, and passed
// on unchanged once the start has worked.
class CWindowSystemStart {
public:
    explicit CWindowSystemStart(std::string invokedAs);
    ~CWindowSystemStart();
    CWindowSystemStart(const CWindowSystemStart&) = delete;
    CWindowSystemStart& operator=(const CWindowSystemStart&) = delete;

    // The start worked: Qt's messages go where they went before, those held back first.
    void Finish();

private:
    struct Held {
        QtMsgType type;
        std::string file;
        int line;
        std::string function;
        std::string category;
        QString text;
    };

    static void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text);

    static inline std::mutex mutex;
    static inline std::vector<Held> held;
    static inline std::string program;
    QtMessageHandler previous_;
    bool finished_ = false;
};
