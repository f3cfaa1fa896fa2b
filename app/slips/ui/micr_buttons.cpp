#include "micr_buttons.h"

#include "link/printer_link.h"
#include "shell/demo_main.h"
#include "shell/global_defs.h"
#include "shell/main_tabs.h"
#include "slips/clamp_delay.h"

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

MicrButtons::MicrButtons(DemoMain &main) : QObject(&main), main_(main), window_(&main)
{
    wireReadButtons();
    wireClampDelayOptions();
}

void MicrButtons::wireReadButtons()
{
    connectButtons(main_, this, readButtons, [this](const ReadButton &button) {
        readMicrClicked(button.bEndorse, button.bEject, button.letEventsRunOnce);
    });
}

void MicrButtons::wireClampDelayOptions()
{
    connectButtons(main_, this, clampDelayOptions, [this](const ClampDelayOption &option) {
        main_.defs().iClampDelay = static_cast<std::int16_t>(option.value);
    });
}

void MicrButtons::readMicrClicked(bool bEndorse, bool bEject, bool letEventsRunOnce)
{
    main_.runPrintJob([&] {
        readMicr({main_.link(), main_.defs(), main_.prompter(), window_}, bEndorse, bEject, 0);
        if (letEventsRunOnce)
            main_.link().letEventsRun();
    });
}

MicrButtons *attachMicrButtons(DemoMain &main)
{
    return new MicrButtons(main);
}

} // namespace zel::slips
