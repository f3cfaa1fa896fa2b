// The about box: the program's title and version, the maker's notices, OK,
// and the "System Info..." button.
#pragma once

#include "system_information.h"

#include <QDialog>

namespace zel {

class Prompter;

class frmAbout : public QDialog
{
    Q_OBJECT

public:
    frmAbout(const registry::Registry &hives, Prompter &prompter, CommandStarter start = startDetached,
             QWidget *parent = nullptr);

private:
    void StartSysInfo();

    registry::Registry hives_;
    Prompter &prompter_;
    CommandStarter start_;
};

// Shows the about box modally over `parent`, with the user's registry hives.
void showAboutBox(Prompter &prompter, QWidget *parent);

} // namespace zel
