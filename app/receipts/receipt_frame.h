// The frame every boxed receipt-station button runs its document in: no-op
// while another job runs, ESC @ and the receipt station select, the busy
// box around the body, and the edition's own body where it has one.
#pragma once

#include <functional>

namespace zel {

class PrinterLink;
class PrintMessage;
class Prompter;
struct GlobalDefs;

enum class ReceiptBoxOrder {
    AfterStationSelect, // ESC @, station select, box, body
    First,              // box, ESC @, station select, body ("Products")
};

struct ReceiptJob
{
    ReceiptBoxOrder boxOrder = ReceiptBoxOrder::AfterStationSelect;
    std::function<void()> body;
    // Runs in place of `body` in the UK edition on model K310; empty where
    // the button has no UK body.
    std::function<void()> ukBody;
};

// Whether a button with a UK body runs it: the UK edition on model K310.
bool runsUkBody(const GlobalDefs &defs);

// Sends ESC @ and the receipt station select, each in its own transmit.
void startReceipt(PrinterLink &link);

// Runs the job in the frame. Returns false, sending nothing, while the busy
// state is held. A link failure closes the box and shows one message.
bool runReceiptJob(PrintMessage &box, Prompter &prompter, PrinterLink &link, const GlobalDefs &defs,
                   const ReceiptJob &job);

} // namespace zel
