// The main window's slip document buttons and "Bank Check", each wired to
// its document inside the print job frame. The buttons are found by object
// name; one that the window does not have is left out.
#pragma once

namespace zel {
class DemoMain;
}

namespace zel::slips {

// Connects every button found on `main`; returns how many were found.
int attachSlipDocumentButtons(DemoMain &main);

} // namespace zel::slips
