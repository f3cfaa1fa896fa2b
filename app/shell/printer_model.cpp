/*
 * Drives the printer model cycle from a constexpr table in which each row pairs a model with its
 * name, its flag in GlobalDefs and what stepping onto it shows. currentModel finds the set flag in
 * searchOrder. nextPrinterModel clears that flag, sets the next row's flag and sModelName, and
 * turns the row into a ModelProfile. The table must stay indexed by the enum's value, which a
 * static assert checks.
 */
#include "printer_model.h"

#include "global_defs.h"

namespace zel {
namespace {

enum class ReceiptCaptions { Unchanged, UkEdition, Standard };

// What a step shows on reaching a model; what a row does not name stays
// hidden, disabled or unchanged.
struct Shown
{
    bool tab1 = false;
    bool tab4 = false;
    bool tab5 = false;
    bool frame1 = false;
    bool slipTabButtonsEnabled = false;
    bool showImageFrame = false;
    ReceiptCaptions captions = ReceiptCaptions::Unchanged; // applied in the UK edition only
};

struct ModelRow
{
    PrinterModel model;
    std::string_view name;
    // Points at the GlobalDefs member that is true while this model is current.
    bool GlobalDefs::*flag;
    Shown shown;
};

// In cycle order, which is also the order of PrinterModel.
constexpr std::array<ModelRow, 7> cycle = {{
    {PrinterModel::K360, "K360", &GlobalDefs::bModelK360, {.frame1 = true}},
    {PrinterModel::K370, "K370", &GlobalDefs::bModelK370, {.tab4 = true, .frame1 = true}},
    {PrinterModel::K340, "K340", &GlobalDefs::bModelK340, {.frame1 = true}},
    {PrinterModel::K350, "K350", &GlobalDefs::bModelK350, {.tab4 = true, .frame1 = true}},
    {PrinterModel::K310,
     "K310",
     &GlobalDefs::bModelK310,
     {.tab1 = true, .tab4 = true, .frame1 = true, .captions = ReceiptCaptions::UkEdition}},
    {PrinterModel::L410,
     "L410",
     &GlobalDefs::bModelL410,
     {.tab4 = true,
      .tab5 = true,
      .frame1 = true,
      .slipTabButtonsEnabled = true,
      .showImageFrame = true,
      .captions = ReceiptCaptions::Standard}},
    {PrinterModel::K330, "K330", &GlobalDefs::bModelK330, {.tab4 = true, .tab5 = true}},
}};

constexpr bool cycleInModelOrder()
{
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        if (static_cast<std::size_t>(cycle[i].model) != i)
            return false;
    }
    return true;
}

// Adding or reordering a model without the matching PrinterModel order fails the build here.
static_assert(cycleInModelOrder(), "rows are looked up by model");

// The order in which the current model is looked for.
constexpr std::array<PrinterModel, 7> searchOrder = {
    PrinterModel::K340, PrinterModel::K350, PrinterModel::K310, PrinterModel::L410,
    PrinterModel::K330, PrinterModel::K360, PrinterModel::K370};

const ModelRow &rowOf(PrinterModel model)
{
    return cycle[static_cast<std::size_t>(model)];
}

const ModelRow &rowAfter(PrinterModel current)
{
    // Wraps around: from K330 (index 6), (6 + 1) % 7 = 0 gives K360.
    return cycle[(static_cast<std::size_t>(current) + 1) % cycle.size()];
}

std::optional<std::array<std::string, 4>> receiptCaptions(ReceiptCaptions captions, bool ukEdition)
{
    // Captions change only in the UK edition and only for rows that ask for it; otherwise the
    // buttons keep their text.
    if (!ukEdition || captions == ReceiptCaptions::Unchanged)
        return std::nullopt;
    if (captions == ReceiptCaptions::UkEdition)
        return std::array<std::string, 4>{"UK Setup", "UK TOF", "UK Demo", "UK Slip Demo"};
    return std::array<std::string, 4>{"Products", "Sample", "Two Part Receipt", "Clean Receipt"};
}

ModelProfile imageDemoProfile(GlobalDefs &defs)
{
    // The image demo shows K330's picture and name but sets no flag, so the next step again finds
    // no current model and returns this profile.
    defs.sModelName = "K330";
    defs.bModelK330 = false;
    ModelProfile profile;
    profile.caption = "Zel Image Demo";
    profile.pictureName = "K330";
    profile.frame1Visible = true;
    return profile;
}

} // namespace

std::string_view modelName(PrinterModel model)
{
    return rowOf(model).name;
}

std::optional<PrinterModel> currentModel(const GlobalDefs &defs)
{
    for (PrinterModel model : searchOrder) {
        // The first set flag in searchOrder wins, so if K340 and K360 are both set, K340 is taken.
        if (defs.*rowOf(model).flag)
            return model;
    }
    return std::nullopt;
}

std::optional<ModelProfile> nextPrinterModel(GlobalDefs &defs)
{
    const std::optional<PrinterModel> current = currentModel(defs);
    if (!current) {
        if (defs.bImageDemo)
            return imageDemoProfile(defs);
        return std::nullopt;
    }
    const ModelRow &row = rowAfter(*current);
    // The old flag is cleared before the new one is set; with a single flag set, exactly one
    // remains, and the next call finds the new model.
    defs.*rowOf(*current).flag = false;
    defs.*row.flag = true;
    const std::string name(modelName(row.model));
    defs.sModelName = name;

    ModelProfile profile;
    // For K360 this gives caption "K360 Demo", picture "K360" and label "K360"; tab6Visible stays
    // false at every step.
    profile.caption = name + " Demo";
    profile.pictureName = name;
    profile.modelLabel = name;
    profile.tab1Visible = row.shown.tab1;
    profile.tab4Visible = row.shown.tab4;
    profile.tab5Visible = row.shown.tab5;
    profile.frame1Visible = row.shown.frame1;
    profile.slipTabButtonsEnabled = row.shown.slipTabButtonsEnabled;
    profile.showImageFrame = row.shown.showImageFrame;
    profile.receiptButtonCaptions = receiptCaptions(row.shown.captions, defs.bUkEdition);
    return profile;
}

} // namespace zel
