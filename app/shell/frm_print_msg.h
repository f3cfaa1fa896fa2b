// The "Printing..." box shown while a job prints.
#pragma once

#include <QWidget>

namespace zel {

class FrmPrintMsg : public QWidget
{
    Q_OBJECT
public:
    FrmPrintMsg();

    // Puts the box where formCenter says on the primary screen.
    void placeOnScreen();
};

} // namespace zel
