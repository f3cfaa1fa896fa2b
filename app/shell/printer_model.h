// The printer model cycle: which model is current and what moving to the next
// one changes. The main window applies the returned profile to its caption,
// picture, label, tabs and buttons.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace zel {

struct GlobalDefs;

// In cycle order.
enum class PrinterModel { K360, K370, K340, K350, K310, L410, K330 };

std::string_view modelName(PrinterModel model);

// The current model: the first set flag in the order K340, K350, K310, L410,
// K330, K360, K370; none when no flag is set.
std::optional<PrinterModel> currentModel(const GlobalDefs &defs);

// What the main window shows after a model step.
struct ModelProfile
{
    std::string caption;                   // window caption, as in "K360 Demo"
    std::string pictureName;               // bitmap resource of the printer picture
    std::optional<std::string> modelLabel; // caption of the model label; none leaves it unchanged
    bool tab1Visible = false;              // "Slip/MICR Functions"
    bool tab4Visible = false;              // "Two-Color Receipts"
    bool tab5Visible = false;              // "Slip And Micr Functions"
    bool tab6Visible = false;              // hidden at every step
    bool frame1Visible = false;            // "Self-Running Demos"
    // Passbook, single-entry and cash-in buttons; every step disables them first.
    bool slipTabButtonsEnabled = false;
    bool showImageFrame = false; // once shown, the image capture frame stays
    // New captions of CmdRect, CmdRectLogo, CmdDblRect and CmdLong, in that
    // order; none leaves them unchanged.
    std::optional<std::array<std::string, 4>> receiptButtonCaptions;
};

// One step of the cycle K360, K370, K340, K350, K310, L410, K330 and back:
// moves the model flags and sModelName and returns what to show. With no model
// current it gives the image-demo profile when that edition is built, and
// otherwise none (only the three slip-tab buttons are disabled then).
std::optional<ModelProfile> nextPrinterModel(GlobalDefs &defs);

} // namespace zel
