/*
 * Builds the program's objects in member order and wires them together. The editing panels
 * callback and the chooser's scan-button callback both dereference window_, which is set only in
 * the constructor body, so neither may run while the members above are being built.
 */
#include "demo_program.h"

#include "frm_about.h"
#include "link/com_host.h"

namespace zel {

DemoProgram::DemoProgram()
    : usb1_(hostUsb1(prompter_)), editing_{defs_.connection, store_, prompter_,
                                           [this](const std::string &panel1, const std::string &panel2) {
                                               window_->statusPanels().setConnectionPanels(panel1, panel2);
                                           }},
      chooser_(defs_.iCommMode, editing_, [this](bool enabled) { window_->setScanButtonEnabled(enabled); }),
      link_(defs_.iCommMode, defs_.connection,
            LinkServices{clock_, pump_, prompter_, program_, chooser_, busy_}, *usb1_)
{
    window_ = std::make_unique<DemoMain>(DemoMainServices{
        {defs_, link_.link(), prompter_, program_, busy_, currentLocalDateTime}, link_.tcp(), store_});
    // Each click on the logo opens the about box over the window with the program's prompter.
    QObject::connect(window_.get(), &DemoMain::aboutRequested, window_.get(),
                     [this] { showAboutBox(prompter_, window_.get()); });
}

DemoProgram::~DemoProgram() = default;

} // namespace zel
