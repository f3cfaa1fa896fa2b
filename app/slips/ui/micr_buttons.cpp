#include "micr_buttons.h"

#include "link/printer_link.h"
#include "shell/demo_main.h"
#include "shell/global_defs.h"
#include "shell/main_tabs.h"
#include "slips/clamp_delay.h"

#include <QAbstractButton>

namespace zel::slips {
namespace {

struct ReadButton
{
    const char *objectName;
    bool bEndorse;
    bool bEject;
    bool letEventsRunOnce;
};

// "Read MICR" and "Read / Endorse" on tab 1, "Read MICR" on tab 5.
constexpr ReadButton readButtons[] = {
    {"cdmReadMICR", false, true, false},
    {"CmdMICR", true, false, true},
    {"cmdReadMICR", false, true, false},
};

} // namespace

MicrButtons::MicrButtons(DemoMain &main) : QObject(&main), jobs_(main.jobs()), window_(&main)
{
    wireReadButtons(main);
    wireClampDelayOptions(main);
}

void MicrButtons::wireReadButtons(const QWidget &main)
{
    connectButtons(main, this, readButtons, [this](const ReadButton &button) {
        readMicrClicked(button.bEndorse, button.bEject, button.letEventsRunOnce);
    });
}

void MicrButtons::wireClampDelayOptions(const QWidget &main)
{
    // The checked option sets the delay, however it came to be checked (a
    // click, the keyboard, assistive technology, the program); a click on the
    // option already checked sets it too, since the start delay is not the
    // one the frame shows checked.
    for (const ClampDelayOption &option : clampDelayOptions) {
        auto *control = main.findChild<QAbstractButton *>(option.objectName);
        if (!control)
            continue;
        const auto tenths = static_cast<std::int16_t>(option.value);
        connect(control, &QAbstractButton::toggled, this, [this, tenths](bool checked) {
            if (checked)
                jobs_.defs().iClampDelay = tenths;
        });
        connect(control, &QAbstractButton::clicked, this,
                [this, tenths] { jobs_.defs().iClampDelay = tenths; });
    }
}

void MicrButtons::readMicrClicked(bool bEndorse, bool bEject, bool letEventsRunOnce)
{
    jobs_.runPrintJob([&] {
        readMicr({jobs_.link(), jobs_.defs(), jobs_.prompter(), window_}, bEndorse, bEject, 0);
        if (letEventsRunOnce)
            jobs_.link().letEventsRun();
    });
}

MicrButtons *attachMicrButtons(DemoMain &main)
{
    return new MicrButtons(main);
}

} // namespace zel::slips
