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
    explicit DemoControl(DemoMain &main) : QObject(&main), demo_(main.link(), main.defs())
    {
        main.installEventFilter(this);
    }

    SelfRunningDemo &demo() { return demo_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close)
            demo_.abandon();
        return QObject::eventFilter(watched, event);
    }

private:
    SelfRunningDemo demo_;
};

void speedTestClicked(DemoMain &main, DemoControl &)
{
    ReceiptJob job;
    job.boxOrder = ReceiptBoxOrder::First;
    job.body = [&main] { printSpeedTest(main.link()); };
    runReceiptJob(main, job);
}

// Start runs the demo as a job without the box: nothing else prints while it
// cycles, and a link failure ends it with one message.
void startClicked(DemoMain &main, DemoControl &control)
{
    QPushButton *start = findButton(main, "CmdStart1");
    main.runQuietJob([start, &control] {
        start->setEnabled(false);
        ScopeEnd enableAtEnd([start] { start->setEnabled(true); });
        control.demo().Start();
    });
}

void stopClicked(DemoMain &, DemoControl &control)
{
    control.demo().Stop();
}

using DemoButton = ButtonRow<void (*)(DemoMain &, DemoControl &)>;

constexpr DemoButton demoButtons[] = {
    {"CmdSpeedTest", speedTestClicked},
    {"CmdStart1", startClicked},
    {"CmdStop1", stopClicked},
};

} // namespace

int attachSpeedTestAndDemo(DemoMain &main)
{
    auto *control = new DemoControl(main);
    return connectButtons(main, control, demoButtons,
                          [&main, control](const DemoButton &button) { button.action(main, *control); });
}

} // namespace zel
