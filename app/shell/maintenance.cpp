/*
 * Runs the printer maintenance commands: the erase and the reboot first ask the operator in a
 * YesNo box and send nothing without Yes, and each command holds the hourglass while it talks to
 * the printer. PrinterMaintenance forwards to the free functions, reading the model name and the
 * erase wait count from GlobalDefs at each call.
 */
#include "maintenance.h"

#include "link/busy_pointer.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "link/prompter.h"
#include "link/timer_waits.h"
#include "shell/global_defs.h"

namespace zel {
namespace {

bool operatorSaysYes(Prompter &prompter, const Message &warning)
{
    return prompter.show(warning) == MessageAnswer::Yes;
}

// Up to `waits` waits on Timer1; true as soon as a byte waits in the input,
// whatever it is.
bool waitForAnyAnswer(PrinterLink &link, std::int16_t waits)
{
    // Each pass is one waitForReply of eraseWaitMs; with waits at 4 the whole wait is up to 4 x
    // 15000 = 60000 ms, and zero or negative waits return false at once without waiting.
    for (std::int16_t pass = 0; pass < waits; ++pass)
        if (waitForReply(link, eraseWaitMs))
            return true;
    return false;
}

} // namespace

Message eraseWarningMessage(const std::string &sModelName)
{
    const std::string sMsg1 = "You are about to ERASE the flash memory in the printer.\n";
    const std::string sMsg2 = "If you continue, it will erase the logos in the " + sModelName + ".\n";
    const std::string sMsg3 = "Do you wish to proceed?\n";
    return {sMsg1 + sMsg2 + sMsg3, "Warning!", MessageIcon::Exclamation, MessageButtons::YesNo};
}

Message eraseFailureMessage(const std::string &sModelName)
{
    const std::string sMsg1 = sModelName + " Demo Failed to Receive Verification of Flash Erase. \n";
    const std::string sMsg2 =
        "Please Exit Application, Check Communications, Printer Connections and Power,\n"
        "Then Re-Start Application.";
    return {sMsg1 + sMsg2, "Printer Detection Error", MessageIcon::Exclamation, MessageButtons::Ok};
}

Message rebootWarningMessage()
{
    return {"You are about to REBOOT the printer\n           Do you wish to proceed?\n", "Warning!",
            MessageIcon::Exclamation, MessageButtons::YesNo};
}

bool EraseFlash(const MaintenanceServices &services, const std::string &sModelName,
                std::int16_t iEraseWaitCount)
{
    if (!operatorSaysYes(services.prompter, eraseWarningMessage(sModelName)))
        return false;
    bool answered = false;
    {
        HourglassHold hourglass(services.busy);
        // Purging first keeps a byte left from earlier traffic from being taken for the erase
        // answer.
        services.link.PurgeInComm();
        services.link.Transmit(cmd::eraseFlash());
        answered = waitForAnyAnswer(services.link, iEraseWaitCount);
    }
    if (answered) {
        services.link.Transmit(cmd::gsQuoteOne());
        return true;
    }
    services.prompter.show(eraseFailureMessage(sModelName));
    return false;
}

void ClearErrorCondition(const MaintenanceServices &services)
{
    if (!operatorSaysYes(services.prompter, rebootWarningMessage()))
        return;
    // The hourglass lasts until WaitForPrinter returns, at the end of the function.
    HourglassHold hourglass(services.busy);
    services.link.Transmit(cmd::clearError());
    services.link.Transmit(cmd::reset());
    services.link.WaitForPrinter();
}

void ResetPrinter(const MaintenanceServices &services)
{
    HourglassHold hourglass(services.busy);
    services.link.Transmit(cmd::reset());
    services.link.WaitForPrinter();
}

// services is copied as a struct of references and defs is kept by reference, so the link,
// prompter, hourglass and GlobalDefs must outlive this object.
PrinterMaintenance::PrinterMaintenance(const MaintenanceServices &services, const GlobalDefs &defs)
    : services_(services), defs_(defs)
{}

bool PrinterMaintenance::EraseFlash()
{
    return zel::EraseFlash(services_, defs_.sModelName, defs_.iEraseWaitCount);
}

void PrinterMaintenance::ClearErrorCondition()
{
    zel::ClearErrorCondition(services_);
}

void PrinterMaintenance::ResetPrinter()
{
    zel::ResetPrinter(services_);
}

} // namespace zel
