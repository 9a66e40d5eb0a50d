#pragma once

class IDialogs;

// Keeps `dialogs` in force (SetDialogs) while it lives, and then the ones before them.
class CDialogsInstalled {
public:
    explicit CDialogsInstalled(IDialogs& dialogs);
    ~CDialogsInstalled();
    CDialogsInstalled(const CDialogsInstalled&) = delete;
    CDialogsInstalled& operator=(const CDialogsInstalled&) = delete;

private:
    IDialogs* previous_;
};
