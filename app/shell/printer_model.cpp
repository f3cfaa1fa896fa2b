#include "printer_model.h"

#include "global_defs.h"

namespace zel {
namespace {

enum class ReceiptCaptions { Unchanged, UkEdition, Standard };

// A model and what the step shows on reaching it.
struct ModelRow
{
    PrinterModel model;
    std::string_view name;
    bool GlobalDefs::*flag;
    bool tab1;
    bool tab4;
    bool tab5;
    bool frame1;
    bool slipTabButtonsEnabled;
    bool showImageFrame;
    ReceiptCaptions captions; // applied in the UK edition only
};

// In cycle order, which is also the order of PrinterModel.
constexpr std::array<ModelRow, 7> cycle = {{
    {PrinterModel::K360, "K360", &GlobalDefs::bModelK360, false, false, false, true, false, false,
     ReceiptCaptions::Unchanged},
    {PrinterModel::K370, "K370", &GlobalDefs::bModelK370, false, true, false, true, false, false,
     ReceiptCaptions::Unchanged},
    {PrinterModel::K340, "K340", &GlobalDefs::bModelK340, false, false, false, true, false, false,
     ReceiptCaptions::Unchanged},
    {PrinterModel::K350, "K350", &GlobalDefs::bModelK350, false, true, false, true, false, false,
     ReceiptCaptions::Unchanged},
    {PrinterModel::K310, "K310", &GlobalDefs::bModelK310, true, true, false, true, false, false,
     ReceiptCaptions::UkEdition},
    {PrinterModel::L410, "L410", &GlobalDefs::bModelL410, false, true, true, true, true, true,
     ReceiptCaptions::Standard},
    {PrinterModel::K330, "K330", &GlobalDefs::bModelK330, false, true, true, false, false, false,
     ReceiptCaptions::Unchanged},
}};

constexpr bool cycleInModelOrder()
{
    for (std::size_t i = 0; i < cycle.size(); ++i) {
        if (static_cast<std::size_t>(cycle[i].model) != i)
            return false;
    }
    return true;
}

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
    return cycle[(static_cast<std::size_t>(current) + 1) % cycle.size()];
}

std::optional<std::array<std::string, 4>> receiptCaptions(ReceiptCaptions captions, bool ukEdition)
{
    if (!ukEdition || captions == ReceiptCaptions::Unchanged)
        return std::nullopt;
    if (captions == ReceiptCaptions::UkEdition)
        return std::array<std::string, 4>{"UK Setup", "UK TOF", "UK Demo", "UK Slip Demo"};
    return std::array<std::string, 4>{"Products", "Sample", "Two Part Receipt", "Clean Receipt"};
}

ModelProfile imageDemoProfile(GlobalDefs &defs)
{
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
    defs.*rowOf(*current).flag = false;
    defs.*row.flag = true;
    const std::string name(modelName(row.model));
    defs.sModelName = name;

    ModelProfile profile;
    profile.caption = name + " Demo";
    profile.pictureName = name;
    profile.modelLabel = name;
    profile.tab1Visible = row.tab1;
    profile.tab4Visible = row.tab4;
    profile.tab5Visible = row.tab5;
    profile.frame1Visible = row.frame1;
    profile.slipTabButtonsEnabled = row.slipTabButtonsEnabled;
    profile.showImageFrame = row.showImageFrame;
    profile.receiptButtonCaptions = receiptCaptions(row.captions, defs.bUkEdition);
    return profile;
}

} // namespace zel
