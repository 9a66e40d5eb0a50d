#pragma once

#include <string>

class QWidget;

// The one way the application talks to the user outside its pages: the wizard answers with
// message boxes, build mode with the terminal, tests with a recorder. The character library
// never shows anything; only the operations that own a user-facing message come here.
class IDialogs {
public:
    virtual ~IDialogs() = default;

    // An error message with nothing to decide. `owner` may be null.
    virtual void ShowError(QWidget* owner, const std::wstring& text) = 0;
    // A question answered Yes (true) or No (false), under its own caption.
    virtual bool AskYesNo(QWidget* owner, const std::wstring& text,
                          const std::wstring& caption) = 0;
};

// The dialogs in force: the last ones installed, else the terminal's.
IDialogs& GetDialogs();

// Installs `dialogs` (not owned; it must outlive its use) and returns the previous ones, or null
// when the terminal's were in force. Installing null restores the terminal's.
IDialogs* SetDialogs(IDialogs* dialogs);
