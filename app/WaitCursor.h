#pragma once

// Shows the busy cursor while a long operation runs on the window thread, and puts the previous
// cursor back when it goes out of scope. Without a graphical application (build mode, most
// tests) it does nothing.
class CWaitCursor {
public:
    CWaitCursor();
    ~CWaitCursor();
    CWaitCursor(const CWaitCursor&) = delete;
    CWaitCursor& operator=(const CWaitCursor&) = delete;

    // Puts the previous cursor back early, e.g. before a message box about the failure.
    void Restore();

private:
    bool shown_ = false;
};
