// The program's main window: tabs, printer picture, status bar; its start-up
// (connecting to the printer as model K360) and shut-down. What the buttons'
// jobs use (the job context, the maintenance commands, the logo downloads,
// the status bar's panels) lives in small classes the window holds.
#pragma once

#include "shell/job_context.h"
#include "shell/logo_downloader.h"
#include "shell/maintenance.h"
#include "shell/status_panels.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;

namespace zel {

class BusyState;
class ModelWindow;
class PrinterLink;
class ProgramControl;
class Prompter;
class SettingsStore;
class Transport;
struct GlobalDefs;
struct ModelProfile;

// What the window works with: what its jobs work with, and its own. The
// program makes the real ones, tests fakes.
struct DemoMainServices : JobServices
{
    Transport &tcpClient; // the TCP client, closed at shut-down whatever the mode
    SettingsStore &store; // named at start-up after the start model
};

class DemoMain : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window without starting anything; startUp() connects.
    explicit DemoMain(DemoMainServices services, QWidget *parent = nullptr);
    ~DemoMain() override;

    // The start-up sequence (the window's load): settings, link, printer
    // initialisation and firmware version. Runs before the window is shown.
    void startUp();

    // What the buttons' jobs work with, and the frames they run in.
    JobContext &jobs() { return jobs_; }

    // The flash erase and the printer's reset; the logo downloads.
    PrinterMaintenance &maintenance() { return maintenance_; }
    LogoDownloader &logos() { return logos_; }
    StatusPanels &statusPanels() { return statusPanels_; }

    // The comm-mode dialog's close enables the scan button when the mode carries images.
    void setScanButtonEnabled(bool enabled);

    // What a model step changes on the window: caption, printer picture,
    // model label, tabs and buttons.
    void applyModelProfile(const ModelProfile &profile);

    // Called at shut-down to unload the scan window with its image server.
    void setUnloadScanWindow(std::function<void()> unload) { unloadScanWindow_ = std::move(unload); }

    QTabWidget *tabs() const { return SSTab1; }

signals:
    // A click on the maker's logo picture.
    void aboutRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cmdExit_Click();
    void CmdComm_Click();
    void cmdRemoteDiag_Click();
    void Form_Unload();
    QWidget *buildHeader();
    void reconnectAfterJobs();
    void reconnectOnceNoBoxIsOpen();

    DemoMainServices services_;
    JobContext jobs_{services_};
    PrinterMaintenance maintenance_{{services_.link, services_.prompter, services_.busy}, services_.defs};
    LogoDownloader logos_{services_.link, services_.prompter, services_.busy, services_.defs};
    QTabWidget *SSTab1 = nullptr;
    QLabel *Image1 = nullptr;
    std::unique_ptr<ModelWindow> model_;
    StatusPanels statusPanels_{*statusBar()};
    std::function<void()> unloadScanWindow_;
    bool unloading_ = false;
    bool reconnectWaitsForBox_ = false;
    bool centred_ = false;
};

} // namespace zel
