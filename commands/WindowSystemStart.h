#pragma once

#include <QString>
#include <QtGlobal>
#include <mutex>
#include <string>
#include <vector>

// Qt aborts the process when the window system it is pointed at does not answer: no X server at
// $DISPLAY, an unknown QT_QPA_PLATFORM. While this lives (from before the application object is
// made until Finish), Qt's fatal message becomes one line on standard error, "no display to show
// the wizard on", and exit code 1 instead; what Qt says before that is held back, the first line
// of it as the reason, and passed on unchanged once the start has worked.
class CWindowSystemStart {
public:
    CWindowSystemStart();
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
    QtMessageHandler previous_;
    bool finished_ = false;
};
