// The "Downloading..." window shown while a logo or colorization file goes
// to the printer, naming the file being sent.
#pragma once

#include "download_window.h"

#include <QWidget>
#include <memory>

class QLabel;

namespace zel {

class FrmWriteMsg : public QWidget
{
    Q_OBJECT
public:
    FrmWriteMsg();
    QLabel *lblFileName() const { return lblFileName_; }

private:
    QLabel *lblFileName_ = nullptr;
};

// Loads the window on show and unloads it again, as each download does.
class QtDownloadWindow final : public DownloadWindow
{
public:
    QtDownloadWindow();
    ~QtDownloadWindow() override;

    void show(const std::string &path) override;
    void unload() override;

    // The window while it is loaded; nullptr otherwise.
    FrmWriteMsg *window() const { return window_.get(); }

private:
    std::unique_ptr<FrmWriteMsg> window_;
};

} // namespace zel
