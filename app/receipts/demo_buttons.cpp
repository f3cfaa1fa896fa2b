#include "demo_buttons.h"

#include "link/scope_end.h"
#include "receipt_buttons.h"
#include "receipt_frame.h"
#include "self_running_demo.h"
#include "shell/demo_main.h"
#include "shell/main_tabs.h"
#include "speed_test.h"

#include <QEvent>
#include <QPushButton>

namespace zel {
namespace {

// Owns the demo for the window's lifetime and ends it when the window closes,
// before the window's own unload closes the link.
class DemoControl final : public QObject
{
public:
    explicit DemoControl(DemoMain &main)
        : QObject(&main), demo_(main.jobs().link(), main.jobs().defs()), start_(findButton(main, "CmdStart1"))
    {
        main.installEventFilter(this);
    }

    SelfRunningDemo &demo() { return demo_; }
    // Disabled while the demo runs.
    QPushButton *startButton() const { return start_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            demo_.abandon();
        return QObject::eventFilter(watched, event);
    }

private:
    SelfRunningDemo demo_;
    QPushButton *start_;
};

void speedTestClicked(JobContext &jobs, DemoControl &)
{
    ReceiptJob job;
    job.boxOrder = ReceiptBoxOrder::First;
    job.body = [&jobs] { printSpeedTest(jobs.link()); };
    runReceiptJob(jobs, job);
}

// Start runs the demo as a job without the box: nothing else prints while it
// cycles, and a link failure ends it with one message.
void startClicked(JobContext &jobs, DemoControl &control)
{
    QPushButton *start = control.startButton();
    jobs.runQuietJob([start, &control] {
        start->setEnabled(false);
        ScopeEnd enableAtEnd([start] { start->setEnabled(true); });
        control.demo().Start();
    });
}

void stopClicked(JobContext &, DemoControl &control)
{
    control.demo().Stop();
}

using DemoButton = ButtonRow<void (*)(JobContext &, DemoControl &)>;

constexpr DemoButton demoButtons[] = {
    {"CmdSpeedTest", speedTestClicked},
    {"CmdStart1", startClicked},
    {"CmdStop1", stopClicked},
};

} // namespace

int attachSpeedTestAndDemo(DemoMain &main)
{
    auto *control = new DemoControl(main);
    JobContext &jobs = main.jobs();
    return connectButtons(main, control, demoButtons,
                          [&jobs, control](const DemoButton &button) { button.action(jobs, *control); });
}

} // namespace zel
