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

// Start runs the demo as a job without the box: nothing else prints while it
// cycles, and a link failure ends it with one message.
void connectStart(DemoMain &main, QPushButton &start, SelfRunningDemo &demo)
{
    QObject::connect(&start, &QPushButton::clicked, &main, [&main, &start, &demo] {
        main.runQuietJob([&start, &demo] {
            start.setEnabled(false);
            ScopeEnd enableAtEnd([&start] { start.setEnabled(true); });
            demo.Start();
        });
    });
}

} // namespace

int attachSpeedTestAndDemo(DemoMain &main)
{
    int found = 0;
    found += connectClick(main, "CmdSpeedTest", &main, [&main] {
        ReceiptJob job;
        job.boxOrder = ReceiptBoxOrder::First;
        job.body = [&main] { printSpeedTest(main.link()); };
        runReceiptJob(main, job);
    });
    auto *start = main.findChild<QPushButton *>("CmdStart1");
    auto *stop = main.findChild<QPushButton *>("CmdStop1");
    if (!start && !stop)
        return found;
    auto *control = new DemoControl(main);
    if (start) {
        ++found;
        connectStart(main, *start, control->demo());
    }
    if (stop) {
        ++found;
        QObject::connect(stop, &QPushButton::clicked, control, [control] { control->demo().Stop(); });
    }
    return found;
}

} // namespace zel
