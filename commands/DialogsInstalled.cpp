/*
 * Installs the given dialogs on construction; destruction puts the previous ones back.
 */
#include "commands/DialogsInstalled.h"

#include "app/Dialogs.h"

CDialogsInstalled::CDialogsInstalled(IDialogs& dialogs) : previous_(SetDialogs(&dialogs)) {}

CDialogsInstalled::~CDialogsInstalled() {
    SetDialogs(previous_);
}
