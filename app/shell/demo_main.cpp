#include "demo_main.h"

#include "busy_state.h"
#include "clickable_label.h"
#include "diagnostics_report.h"
#include "image_capture.h"
#include "job_frame.h"
#include "link/codepage.h"
#include "link/printer_link.h"
#include "link/program_control.h"
#include "link/prompter.h"
#include "main_tabs.h"
#include "maintenance_buttons.h"
#include "model_window.h"
#include "program_version.h"
#include "query_printer.h"
#include "settings_store.h"
#include "shell/global_defs.h"
#include "shell/printer_model.h"
#include "tab_rules.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zel {
namespace {

// 10935 x 8400 twips at 15 twips per pixel.
constexpr int windowWidth = 729;
constexpr int windowHeight = 560;

// Runs a shut-down step; a step that fails does not keep the others from running.
void ignoringFailure(const std::function<void()> &step)
{
    try {
        step();
    } catch (const std::exception &) {
    }
}

} // namespace

DemoMain::DemoMain(DemoMainServices services, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      services_(std::move(services))
{
    setObjectName("DemoMain");
    setWindowIcon(QIcon(programIcon));
    resize(windowWidth, windowHeight);
    showBusyStateAsPointer(services_.busy);
    reconnectAfterJobs();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->addWidget(buildHeader());
    SSTab1 = new QTabWidget(central);
    SSTab1->setObjectName("SSTab1");
    buildTabPages(SSTab1);
    layout->addWidget(SSTab1, 1);
    setCentralWidget(central);
    model_ = std::make_unique<ModelWindow>(*this, *SSTab1, services_.defs);

    using WindowButton = ButtonRow<void (DemoMain::*)()>;
    static constexpr WindowButton windowButtons[] = {
        {"cmdExit", &DemoMain::cmdExit_Click},
        {"CmdComm", &DemoMain::CmdComm_Click},
        {"cmdRemoteDiag", &DemoMain::cmdRemoteDiag_Click},
    };
    connectButtons(*this, this, windowButtons,
                   [this](const WindowButton &button) { (this->*button.action)(); });
    attachImageCaptureButtons(*this);
    attachMaintenanceButtons(*this);
}

DemoMain::~DemoMain() = default;

// A connection the printer dropped during a job, where no pause of the job
// connected again, is made again once the job is over, so the next click
// works. Queued: the job frame finishes first.
void DemoMain::reconnectAfterJobs()
{
    services_.busy.addListener([window = QPointer<DemoMain>(this)](bool busy) {
        if (!busy && window)
            QTimer::singleShot(0, window, [window] { window->reconnectOnceNoBoxIsOpen(); });
    });
}

// The operator reads the job's box before the attempt begins, and the
// attempt's own box, if the printer stays away, never stands on top of it.
// Other modal windows (the cash-in ticket's) do not hold the attempt back.
void DemoMain::reconnectOnceNoBoxIsOpen()
{
    if (reconnectWaitsForBox_)
        return;
    if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
        reconnectWaitsForBox_ = true;
        connect(
            box, &QDialog::finished, this,
            [this] {
                reconnectWaitsForBox_ = false;
                QTimer::singleShot(0, this, [this] { reconnectOnceNoBoxIsOpen(); });
            },
            Qt::SingleShotConnection);
        return;
    }
    reportLinkFailure(services_.prompter, [this] { services_.link.ReconnectAfterJob(); });
}

QWidget *DemoMain::buildHeader()
{
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    auto *logo = new ClickableLabel(header);
    logo->setOnClick([this] { emit aboutRequested(); });
    Image1 = logo;
    Image1->setObjectName("Image1");
    Image1->setCursor(Qt::PointingHandCursor);
    Image1->setPixmap(QPixmap(pictureResource("Zel")));
    row->addWidget(Image1);
    return header;
}

void DemoMain::startUp()
{
    GlobalDefs &defs = services_.defs;
    PrinterLink &link = services_.link;
    defs.iCommMode = CommMode::SerialOnly;
    defs.bUkEdition = false;
    if (const auto profile = initVariables(defs, services_.now()))
        applyModelProfile(*profile);
    if (auto *label2 = findChild<QLabel *>("Label2"))
        label2->setText("Printer\nCMD's");
    SSTab1->setTabText(specialTab, "Do Not Use");
    SSTab1->setTabVisible(specialTab, false);
    SSTab1->setCurrentIndex(0);

    services_.store.useApplicationName(applicationNameFor(defs.sModelName));
    defs.connection = services_.store.readAtStartUp();
    const bool opened = reportLinkFailure(services_.prompter, [&] { link.OpenComm(); });
    // After OpenComm the link calls run as a job's do: a connection lost
    // there is told once and made again once its box is closed.
    const auto startUpJob = [this](const std::function<void()> &job) {
        return runStartUpJob(services_.busy, services_.prompter, job);
    };
    const bool initialised = opened && startUpJob([&] { link.Transmit(hex("1B 40")); });
    initEraseWaitCount(defs);
    defs.bSignatureLogo = true;
    if (oemEdition(defs))
        defs.sLogoFile = (QCoreApplication::applicationDirPath() + "/Logo/MorvanMono1.bmp").toStdString();
    statusPanels_.setPanelText(3, QString::fromStdString(defs.sLogoFile));
    if (initialised)
        startUpJob([&] {
            link.PurgeInComm();
            const Bytes answer = QueryPrinter(link, hex("1D 49 40 A3"), 6);
            defs.sFirmwareVersion = answer.substr(1, 4);
        });
    statusPanels_.setPanelText(4, QString::fromStdString(demoVersionText()));
    statusPanels_.setPanelText(5, "FW v" + textFromBytes(defs.sFirmwareVersion));
}

void DemoMain::applyModelProfile(const ModelProfile &profile)
{
    model_->applyModelProfile(profile);
}

void DemoMain::cmdRemoteDiag_Click()
{
    jobs_.runPrintJob([this] { printRemoteDiagnostics(services_.link, services_.defs); });
}

void DemoMain::setScanButtonEnabled(bool enabled)
{
    if (auto *scan = findChild<QPushButton *>("cmdScanDisplayImage"))
        scan->setEnabled(enabled);
}

void DemoMain::cmdExit_Click()
{
    ignoringFailure([this] { services_.tcpClient.CloseComm(); });
    close();
}

// Refused while a job runs, as the job buttons are: opening the link again
// would purge the answer the job waits for, or close its port under it.
void DemoMain::CmdComm_Click()
{
    if (services_.busy.busy())
        return;
    reportLinkFailure(services_.prompter, [this] { services_.link.OpenComm(); });
}

void DemoMain::closeEvent(QCloseEvent *event)
{
    Form_Unload();
    event->accept();
}

void DemoMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void DemoMain::Form_Unload()
{
    if (unloading_)
        return;
    unloading_ = true;
    ignoringFailure([this] { services_.link.CloseComm(); });
    ignoringFailure([this] { services_.tcpClient.CloseComm(); });
    if (unloadScanWindow_)
        ignoringFailure(unloadScanWindow_);
    services_.program.endNow();
}

} // namespace zel
