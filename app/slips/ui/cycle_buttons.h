// The main window's check cycle buttons: "Read / Flip / Print" on tab 1,
// "Frank Back of Check " and the hidden read-and-endorse button on tab 5.
// Found by object name; a button the window does not have is left out.
#pragma once

namespace zel {
class DemoMain;
}

namespace zel::slips {

// Returns how many buttons were wired.
int attachCycleButtons(DemoMain &main);

} // namespace zel::slips
