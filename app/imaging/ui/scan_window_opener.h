// The main window's "Scan/display " button: shows the scan window modeless,
// making it on first use and showing the same one while it is open; the main
// window's unload closes it.
#pragma once

#include "imaging/ui/fserver.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QPushButton;

namespace zel {
class DemoMain;
}

namespace zel::imaging {

class ScanWindowOpener : public QObject
{
    Q_OBJECT

public:
    // `button` is the main window's scan button; the context is made anew for
    // each window.
    ScanWindowOpener(QPushButton &button, std::function<FServerContext()> context, QObject *parent = nullptr);

    void open();
    // Closes the window if it is open (its image server with it).
    void unload();
    fServer *window() const { return window_; }

private:
    QPushButton &button_;
    std::function<FServerContext()> context_;
    QPointer<fServer> window_;
};

// Wires the scan window to the main window: its tab-5 button opens it, its
// Clear Printer enables that button, its busy state guards Print Image, and
// the main window's unload closes it. The opener belongs to the main window.
ScanWindowOpener *attachScanWindow(DemoMain &main, const ImageFolder &images,
                                   const std::filesystem::path &programFolder,
                                   ImageServerLimits imageLimits = {});

} // namespace zel::imaging
