#include "app/Dialogs.h"

#include "app/ConsoleDialogs.h"

namespace {

IDialogs* installed = nullptr;

} // namespace

IDialogs& GetDialogs() {
    static CConsoleDialogs console;
    return installed ? *installed : console;
}

IDialogs* SetDialogs(IDialogs* dialogs) {
    IDialogs* previous = installed;
    installed = dialogs;
    return previous;
}
