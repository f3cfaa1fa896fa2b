// Commands that act on the printer itself rather than print: the flash
// erase with the operator's confirmation and the printer's answer, clearing
// an error condition, and the reset.
#pragma once

#include <cstdint>
#include <string>

namespace zel {

class BusyPointer;
class PrinterLink;
class Prompter;
struct GlobalDefs;
struct Message;

struct MaintenanceServices
{
    PrinterLink &link;
    Prompter &prompter;
    BusyPointer &busy; // the hourglass while the erase waits
};

// One wait for the erase answer; iEraseWaitCount of them make the whole wait.
inline constexpr std::int32_t eraseWaitMs = 15000;

// Asks the operator, erases the flash and waits for the printer's answer
// (any byte); the answer is left in the input. True only when the operator
// said Yes and the printer answered; a printer that stays silent gets the
// "Printer Detection Error" box. Callers that store logos next stop on false.
bool EraseFlash(const MaintenanceServices &services, const std::string &sModelName,
                std::int16_t iEraseWaitCount);

// Asks the operator, then clears the error condition and resets the printer,
// waiting for it to come back. Sends nothing when the answer is not Yes.
// The hourglass holds the busy state during the wait, so no job prints into
// a printer that is restarting.
void ClearErrorCondition(const MaintenanceServices &services);

// Resets the printer and waits for it to come back, under the hourglass.
void ResetPrinter(const MaintenanceServices &services);

// The commands bound to one link, prompter and hourglass, with the model name
// and the erase wait count read from the shared state at each call: what the
// maintenance buttons and the logo downloads use.
class PrinterMaintenance
{
public:
    PrinterMaintenance(const MaintenanceServices &services, const GlobalDefs &defs);

    bool EraseFlash();
    void ClearErrorCondition();
    void ResetPrinter();

private:
    MaintenanceServices services_;
    const GlobalDefs &defs_;
};

// The boxes of these commands.
Message eraseWarningMessage(const std::string &sModelName);
Message eraseFailureMessage(const std::string &sModelName);
Message rebootWarningMessage();

} // namespace zel
