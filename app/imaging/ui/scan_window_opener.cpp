/*
 * Opens the scan window from the main window's button and closes it when the main window unloads.
 * attachScanWindow finds the button and builds a factory that makes a fresh context from the main
 * window's jobs. Each open either reuses the window held in the QPointer or makes a new one from
 * that factory.
 */
#include "scan_window_opener.h"

#include "link/printer_link.h"
#include "link/program_control.h"
#include "shell/demo_main.h"

#include <QPushButton>

namespace zel::imaging {

ScanWindowOpener::ScanWindowOpener(QPushButton &button, std::function<FServerContext()> context,
                                   QObject *parent)
    : QObject(parent), button_(button), context_(std::move(context))
{
    connect(&button_, &QPushButton::clicked, this, &ScanWindowOpener::open);
}

void ScanWindowOpener::open()
{
    // One scan window: a window closed while its scan or Print Image is
    // still on the stack is shown again, so no second window ever starts a
    // scan inside it.
    if (window_ && window_->closing() && window_->working())
        window_->keepOpen();
    // Reached with a closing window only when the step above did not keep it open; a new window
    // from a fresh context then takes its place in the QPointer.
    if (!window_ || window_->closing()) {
        window_ = new fServer(context_());
        // Connected once for each new window, so whichever window is current re-enables the
        // button.
        connect(window_, &fServer::enableScanDisplayImage, &button_, [this] { button_.setEnabled(true); });
    }
    window_->show();
    window_->raise();
    window_->activateWindow();
}

void ScanWindowOpener::unload()
{
    if (window_)
        window_->close();
}

ScanWindowOpener *attachScanWindow(DemoMain &main, const ImageFolder &images,
                                   const std::filesystem::path &programFolder, ImageServerLimits imageLimits)
{
    auto *button = main.findChild<QPushButton *>("cmdScanDisplayImage");
    if (!button)
        return nullptr;
    JobContext &jobs = main.jobs();
    auto *opener = new ScanWindowOpener(
        *button,
        [&jobs, images, programFolder, imageLimits] {
            // jobs is captured by reference, so the main window's JobContext must outlive every
            // call of this factory; images, folder and limits are copied into it.
            FServerContext context{jobs.link(), jobs.prompter(), images, programFolder,
                                   [&jobs] { return jobs.busy(); }};
            context.endProgram = [&jobs] { jobs.program().endNow(); };
            context.busy = &jobs.printMessage().busyState();
            context.clock = &jobs.link().clock();
            context.imageLimits = imageLimits;
            return context;
        },
        &main);
    // The main window's unload goes through the opener, which closes whatever window it currently
    // holds.
    main.setUnloadScanWindow([opener] { opener->unload(); });
    return opener;
}

} // namespace zel::imaging
