/*
 * Builds SSTab1's seven pages and every control on them from one static table, then finds controls
 * by object name for wiring. buildTabPages walks the table in order. Each entry is made by
 * makeControl, parented to its holding frame, its page or the tab control, named, and added to the
 * frame's layout or to one of the page's three column layouts. Frames and group shapes are
 * remembered by name as they are built, so later entries can find them, and option buttons of one
 * frame are joined into one button group.
 */
#include "main_tabs.h"

#include "clickable_label.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace zel {
namespace {

// Which widget makeControl builds: a QPushButton, a QGroupBox, a boxed QFrame, a QLabel, a
// fixed-size ClickableLabel, a QLineEdit or a QRadioButton.
enum class ControlKind {
    Button,
    Frame,      // a captioned frame holding other controls
    GroupShape, // a framed shape under a heading label (tab 5)
    Label,
    Picture,
    TextBox,
    Option, // one of a frame's option buttons
};

// Bits of ControlSpec::flags.
constexpr unsigned hiddenAtLoad = 1; // not visible when the window loads
// Only Option entries read this bit; it sets the radio button's first checked state, and options
// without it start unchecked.
constexpr unsigned selected = 2;     // the option selected in the design

// One control of the main window. Frames come before what they hold.
struct ControlSpec
{
    int tab; // page of SSTab1; outsideTabs for the off-screen image frame and its buttons
    ControlKind kind;
    const char *name;      // object name
    const char *caption;   // text as designed
    const char *container; // object name of the holding frame; nullptr: the page
    // Read only for entries with no container on a real tab, where it picks one of the page's
    // columnsPerPage column layouts, so it must be 0 to 2; held entries stack in their frame's
    // layout instead.
    int column = 0;        // column of the page for controls the page holds
    unsigned flags = 0;
};

// A tab value is either this or an index into tabCaptions; this one parents the entry to SSTab1
// itself and leaves its placement to code after the table walk.
constexpr int outsideTabs = -1;

using K = ControlKind;

// The index here is the page number ControlSpec::tab uses; the array's length, seven, fixes how
// many pages buildTabPages makes and the size of its pages array.
constexpr const char *tabCaptions[] = {
    "  Setup  ",       "Slip/MICR Functions", "Receipt / Self Running ",
    "Travio Special!", "Two-Color Receipts",  "Slip And Micr Functions",
    "Emblix",
};

// Controls the design leaves unnamed carry names of their own here, so that
// every control can be found the same way.
constexpr ControlSpec controls[] = {
    // Tab 0: setup buttons, and the model shown with its picture.
    {0, K::Button, "cmdExit", "Exit", nullptr, 0},
    {0, K::Button, "cmdErrorReboot", "Clear Error Condition", nullptr, 0},
    {0, K::Button, "cmdEraseFlash", "Erase Flash", nullptr, 0},
    {0, K::Button, "CmdComm", "Comm Setup", nullptr, 0},
    {0, K::Label, "lblModel", "", nullptr, 1},
    {0, K::Label, "lblClickHint", "Click on printer image to see other models.", nullptr, 1},
    {0, K::Label, "lblVersion", "", nullptr, 1},
    {0, K::Picture, "imPrinter", "", nullptr, 1},

    // Tab 1: slip and MICR samples of the K310.
    {1, K::Frame, "frameMicr", "MICR", nullptr, 0},
    {1, K::Button, "CmdMICR", "Read / Endorse", "frameMicr"},
    {1, K::Frame, "frameCheckMicr", "Check - MICR", nullptr, 0},
    {1, K::Button, "cdmReadMICR", "Read MICR", "frameCheckMicr"},
    {1, K::Frame, "frameSlipBanking", "Slip - Banking", nullptr, 1},
    {1, K::Button, "CmdFrankCheck", "Frank Check (Back)", "frameSlipBanking"},
    {1, K::Button, "CmdDepSlip", "Deposit Slip", "frameSlipBanking"},
    {1, K::Frame, "frameSlipRetail", "Slip - Retail", nullptr, 1},
    {1, K::Button, "CmdPrntCheck", "Print Check (Face)", "frameSlipRetail"},
    {1, K::Button, "cmdColumn42", "42 Column Slip", "frameSlipRetail"},
    {1, K::Button, "cmdColumn80", "80 Column Slip", "frameSlipRetail"},
    {1, K::Frame, "frameCheckFlip", "Check Flip", nullptr, 2},
    {1, K::Button, "CmdSimpleFlip", "Flip Only", "frameCheckFlip"},
    {1, K::Button, "CmdFullCycle", "Read / Flip / Print", "frameCheckFlip"},
    {1, K::Frame, "frameRemoteDiagnostics", "Remote Diagnostics", nullptr, 2},
    {1, K::Button, "cmdRemoteDiag", "Request Remote Diagnostics", "frameRemoteDiagnostics"},

    // Tab 2: receipts and the self-running demos.
    {2, K::Frame, "Frame1", "Self-Running Demos", nullptr, 0},
    {2, K::Label, "lblContinuousCycle", "Continuous Cycle", "Frame1"},
    {2, K::Button, "CmdStart1", "Start", "Frame1"},
    {2, K::Button, "CmdStop1", "Stop", "Frame1"},
    {2, K::Frame, "Frame9", "SeniorMode", "Frame1"},
    {2, K::Button, "CmdSMNormalReceipt", "Standard", "Frame9"},
    {2, K::Button, "CmdSMDHDWReceipt", "Senior", "Frame9"},
    {2, K::Frame, "Frame3", "Receipt - Banking", nullptr, 1},
    {2, K::Button, "CmdATM", "ATM Receipt", "Frame3"},
    {2, K::Button, "CmdAcctSum", "Account Summ.", "Frame3"},
    {2, K::Button, "CmdAcctWide", "Acct. Summ. Wide", "Frame3"},
    {2, K::Frame, "Frame2", "Receipt - Retail", nullptr, 1},
    {2, K::Button, "CmdRect", "Products", "Frame2"},
    {2, K::Button, "CmdRectLogo", "Sample ", "Frame2"},
    {2, K::Button, "CmdDblRect", "Two Part Receipt", "Frame2"},
    {2, K::Button, "CmdLong", "Clean Receipt", "Frame2"},
    {2, K::Frame, "frmLogoSize", "Receipt - Speedtest", nullptr, 2},
    {2, K::Button, "CmdSpeedTest", "Long Receipt", "frmLogoSize"},

    // Tab 3: hidden by start-up; its buttons do nothing.
    {3, K::Button, "cmdPrintReceipt", "&Print Receipt", nullptr, 0},
    {3, K::Button, "cmdPrepare", "&Download Travio Logos", nullptr, 0},

    // Tab 4: two-colour receipts; the model's samples are shown when the tab is selected.
    {4, K::Button, "cmdBakery2C", "Bakery Receipt", nullptr, 0, hiddenAtLoad},
    {4, K::Button, "cmdHaldovane", "Haldovane Cafe", nullptr, 0, hiddenAtLoad},
    {4, K::Button, "cmdIceCreamReceipt2C", "Ice Cream Receipt", nullptr, 0, hiddenAtLoad},
    {4, K::Button, "cmdJ4Grocery2C", "J4 Grocery Receipt", nullptr, 0, hiddenAtLoad},
    {4, K::Button, "cmdResetFirmware", "Reset  Printer", nullptr, 0},
    {4, K::Frame, "Frame8", "Paper Type", nullptr, 1},
    {4, K::Option, "rbPaperTypeRB", "Red/Black (Q-750RB)", "Frame8"},
    {4, K::Option, "rbPaperTypeBB", "Blue/Black (Q-740BB)", "Frame8"},
    {4, K::Option, "rbPaperTypeGB", "Green/Black (Q-740GB)", "Frame8"},
    {4, K::Option, "rbPaperTypeP", "Red/Black (Q-740RB)", "Frame8"},
    {4, K::Option, "rbPaperTypeM", "Monochrome", "Frame8", 0, selected},
    {4, K::Button, "cmdDownload2C", "Download Two-Color Logos", nullptr, 1},
    {4, K::Button, "cmdPrintChromletLogo", "Chromlet", nullptr, 2, hiddenAtLoad},
    {4, K::Button, "cmdVeskOrran", "Vesk Orran", nullptr, 2},
    {4, K::Button, "btnZelBank", "Zel Bank", nullptr, 2, hiddenAtLoad},
    {4, K::Button, "btnDisLegacy", "Disable Legacy Logos", nullptr, 2, hiddenAtLoad},

    // Tab 5: slip and MICR samples of the L410 and K330, in groups under
    // heading labels.
    {5, K::Label, "lbl76Or80", "L410 Slip/MICR Samples", nullptr, 0},
    {5, K::GroupShape, "shapeEnvelope", "Envelope", nullptr, 0},
    {5, K::Button, "btnEnvelope", "Business Size", "shapeEnvelope"},
    {5, K::GroupShape, "shapePassbook", "Passbook", nullptr, 0},
    {5, K::Button, "btnPassBook", "Passbook", "shapePassbook"},
    {5, K::Button, "btnPassBEntry", "Single Entry", "shapePassbook"},
    {5, K::Label, "lblEntry", "Add Entry on Line:            (6 - 15)", "shapePassbook"},
    {5, K::TextBox, "txtPBEntry", "6", "shapePassbook"},
    {5, K::GroupShape, "shapeCashIn", "Cash In Ticket", nullptr, 0},
    {5, K::Button, "cmdInfoPrint", "Process Transaction", "shapeCashIn"},
    {5, K::GroupShape, "shapeImage", "Image", nullptr, 1},
    {5, K::Button, "cmdScanDisplayImage", "Scan/display ", "shapeImage"},
    {5, K::GroupShape, "shapeUtilities", "Utilities", nullptr, 1},
    {5, K::Button, "cmdOpenForm", "Release Clamp", "shapeUtilities"},
    {5, K::GroupShape, "shapeBanking", "Banking", nullptr, 1},
    {5, K::Button, "btnBankCheck", "Bank Check", "shapeBanking"},
    {5, K::Button, "cmdCheckFrank", "Frank Back of Check ", "shapeBanking"},
    {5, K::Button, "cmdDropVal", "Drop Validation", "shapeBanking"},
    {5, K::GroupShape, "shapeRetail", "Retail", nullptr, 2},
    {5, K::Button, "cmdSlip", "Slip Sample", "shapeRetail"},
    {5, K::GroupShape, "shapeMicr", nullptr, nullptr, 2},
    {5, K::Label, "Label2", "MICR", "shapeMicr"},
    {5, K::Button, "cmdReadMICR", "Read MICR", "shapeMicr"},
    {5, K::Button, "cmdReadPrintEndorse", "Read MICR and Frank Personal Check (K330)", "shapeMicr", 0,
     hiddenAtLoad},
    {5, K::Frame, "Frame10", "Clamp Delay", nullptr, 2, hiddenAtLoad},
    {5, K::Option, "optOneTenth", "0.1 s", "Frame10"},
    {5, K::Option, "optOneHalf", "0.5 s", "Frame10"},
    {5, K::Option, "optOne", "1.0 s", "Frame10"},
    {5, K::Option, "optTwo", "2.0 s", "Frame10", 0, selected},

    // Tab 6: legacy colorization in three steps.
    {6, K::Label, "lblStep1", "Step 1", nullptr, 0},
    {6, K::Button, "cmdLegDownload", "Download Legacy Colorization File", nullptr, 0},
    {6, K::Label, "lblStep2", "Step 2", nullptr, 1},
    {6, K::Button, "cmdGfxLegOn", "Enable Legacy Colorization", nullptr, 1},
    {6, K::Button, "cmdAllLegOff", "Disable Legacy Colorization", nullptr, 1},
    {6, K::Label, "lblStep3", "Step 3", nullptr, 2},
    {6, K::Button, "cmdLegSample", "Print Sample Receipt", nullptr, 2},
    {6, K::Picture, "picEmblix", "", nullptr, 2},

    // Beyond the left edge of the tab control, on no page.
    {outsideTabs, K::Frame, "frmImage", "", nullptr},
    {outsideTabs, K::Button, "btnTab2Image", "Capture Image", "frmImage"},
    {outsideTabs, K::Button, "btnTab2ResendImage", "Resend Image", "frmImage"},
    {outsideTabs, K::Button, "btmTab2WriteAndImage", "Write And Image", "frmImage", 0, hiddenAtLoad},
};

// Each page gets this many top-aligned columns of equal stretch.
constexpr int columnsPerPage = 3;

// 8000 twips left of the tab control's edge.
constexpr int imageFrameLeft = -8000 / 15;

// Both Picture controls get this fixed size, and scaled contents stretch whatever pixmap they show
// to fill it.
constexpr QSize pictureSize(240, 180);

// Builds one entry's widget under `parent` without naming or placing it; the caller does both.
QWidget *makeControl(const ControlSpec &entry, QWidget *parent)
{
    // A null caption becomes empty text here, but a GroupShape tests entry.caption itself and then
    // makes no heading at all.
    const QString caption = QString::fromUtf8(entry.caption ? entry.caption : "");
    switch (entry.kind) {
    case K::Button:
        return new QPushButton(caption, parent);
    case K::Frame: {
        auto *frame = new QGroupBox(caption, parent);
        // The frame's own layout is what buildTabPages adds held controls to, so every container
        // kind needs one; the frame owns it.
        new QVBoxLayout(frame);
        return frame;
    }
    case K::GroupShape: {
        auto *shape = new QFrame(parent);
        shape->setFrameStyle(QFrame::Box | QFrame::Plain);
        auto *layout = new QVBoxLayout(shape);
        // The heading, when present, is the layout's first item, so held controls appear below it
        // in table order; shapeMicr has no caption and uses its Label2 entry as a heading instead.
        if (entry.caption) {
            auto *heading = new QLabel(caption, shape);
            QFont font = heading->font();
            font.setBold(true);
            heading->setFont(font);
            layout->addWidget(heading);
        }
        return shape;
    }
    case K::Label:
        return new QLabel(caption, parent);
    case K::Picture: {
        auto *picture = new ClickableLabel(parent);
        picture->setScaledContents(true);
        picture->setFixedSize(pictureSize);
        return picture;
    }
    case K::TextBox:
        return new QLineEdit(caption, parent);
    case K::Option: {
        auto *option = new QRadioButton(caption, parent);
        // A set `selected` bit converts to true; buildTabPages adds the button to its frame's
        // group afterwards.
        option->setChecked(entry.flags & selected);
        return option;
    }
    }
    // Reached only by a value outside the enumerators, since each listed kind returns from the
    // switch.
    return nullptr;
}

// Gives the model name label a 28-point bold font and the colour its style sheet sets;
// buildTabPages calls it once lblModel exists.
void styleModelLabel(QWidget *lblModel)
{
    QFont font = lblModel->font();
    font.setPointSize(28);
    font.setBold(true);
    lblModel->setFont(font);
    lblModel->setStyleSheet("color: #8b0000;");
}

// A page's controls stand in columns, top to bottom.
QVBoxLayout *pageColumn(QWidget *page, int column)
{
    // Relies on the layout makePage built: a QHBoxLayout whose items are the column QVBoxLayouts,
    // so `column` must be below columnsPerPage.
    auto *row = static_cast<QHBoxLayout *>(page->layout());
    return static_cast<QVBoxLayout *>(row->itemAt(column)->layout());
}

// Makes page `index` with the object name tab0, tab1 and so on, an empty row of columns and the
// caption at the same index.
QWidget *makePage(QTabWidget *SSTab1, int index)
{
    auto *page = new QWidget(SSTab1);
    page->setObjectName(QString("tab%1").arg(index));
    auto *row = new QHBoxLayout(page);
    for (int column = 0; column < columnsPerPage; ++column) {
        auto *layout = new QVBoxLayout;
        layout->setAlignment(Qt::AlignTop);
        row->addLayout(layout, 1);
    }
    SSTab1->addTab(page, tabCaptions[index]);
    return page;
}

} // namespace

void buildTabPages(QTabWidget *SSTab1)
{
    // Every page is made before any control, so an entry may name any page whatever its place in
    // the table.
    QWidget *pages[std::size(tabCaptions)];
    for (std::size_t index = 0; index < std::size(tabCaptions); ++index)
        pages[index] = makePage(SSTab1, static_cast<int>(index));

    // Frames and group shapes by object name, filled as the walk reaches them; a held entry looks
    // up its container at its own row, so each container must come earlier in the table than what
    // it holds.
    QMap<QString, QWidget *> containers;
    // One button group per container name, made at that frame's first Option entry; Frame8's five
    // paper types and Frame10's four delays are each exclusive only among themselves.
    QMap<QString, QButtonGroup *> optionGroups;
    for (const ControlSpec &entry : controls) {
        // A container takes priority over the tab number; an entry with neither a container nor a
        // page goes straight under SSTab1.
        QWidget *parent = entry.container            ? containers.value(entry.container)
                          : entry.tab == outsideTabs ? SSTab1
                                                     : pages[entry.tab];
        QWidget *control = makeControl(entry, parent);
        // Names come only from the table, so findButton, connectClick and the lookups below must
        // use exactly these spellings.
        control->setObjectName(entry.name);
        if (entry.kind == K::Frame || entry.kind == K::GroupShape)
            containers.insert(entry.name, control);
        if (entry.kind == K::Option) {
            // operator[] inserts a null pointer at the first use of a key, which the next lines
            // replace.
            QButtonGroup *&group = optionGroups[entry.container];
            if (!group)
                group = new QButtonGroup(parent);
            // The Option kind always yields a QRadioButton from makeControl, so this cast holds.
            group->addButton(static_cast<QRadioButton *>(control));
        }
        // Held controls go into their container's layout in table order, and page controls into
        // their column; an outsideTabs entry without a container joins no layout and is positioned
        // after the walk.
        if (entry.container)
            parent->layout()->addWidget(control);
        else if (entry.tab != outsideTabs)
            pageColumn(parent, entry.column)->addWidget(control);
        // An explicitly hidden widget stays hidden when its page is shown, until something calls
        // setVisible(true) on it.
        if (entry.flags & hiddenAtLoad)
            control->setVisible(false);
    }

    // These lookups run after the walk because the widgets exist only then; a name missing from
    // the table skips the step.
    if (QWidget *lblModel = SSTab1->findChild<QWidget *>("lblModel"))
        styleModelLabel(lblModel);
    if (auto *frmImage = SSTab1->findChild<QWidget *>("frmImage")) {
        // frmImage is in no layout, so it is sized to its contents here; the move then puts it at
        // x = -8000 / 15 = -533 (15 twips to a pixel) and y = 40, outside the area SSTab1 shows.
        frmImage->adjustSize();
        frmImage->move(imageFrameLeft, 40);
    }
    // Only picEmblix gets a pixmap here, from the Qt resource system; imPrinter is left empty by
    // this function.
    if (auto *picEmblix = SSTab1->findChild<QLabel *>("picEmblix"))
        picEmblix->setPixmap(QPixmap(":/printers/Zel.png"));
}

// Pages were added in index order, so the index here is the table's tab number; QTabWidget::widget
// gives nullptr for an index out of range.
QWidget *tabPage(QTabWidget *SSTab1, int index)
{
    return SSTab1->widget(index);
}

// findChild searches all descendants; only a QPushButton matches, so option buttons are not
// returned.
QPushButton *findButton(const QWidget &window, const QString &objectName)
{
    return window.findChild<QPushButton *>(objectName);
}

bool connectClick(const QWidget &window, const QString &objectName, const QObject *context,
                  std::function<void()> onClick)
{
    // QAbstractButton here, so option buttons can be connected as well as push buttons.
    auto *button = window.findChild<QAbstractButton *>(objectName);
    if (!button)
        return false;
    // The connection ends when `context` or the button is destroyed; until then onClick runs on
    // every click.
    QObject::connect(button, &QAbstractButton::clicked, context, std::move(onClick));
    return true;
}

} // namespace zel
