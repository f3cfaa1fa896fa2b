/*
 * Binds the printer-model cycle and the tab rules to the main window's widgets. Clicking the
 * printer picture resets the erase wait count and steps GlobalDefs to the next model; the returned
 * ModelProfile is then applied to the caption, picture, label, tabs and buttons. Selecting a tab
 * asks tabClickEffect which controls to show and what lbl76Or80 reads. Controls are found by
 * object name under the tab widget, and a name that is not found is skipped silently.
 */
#include "model_window.h"

#include "clickable_label.h"
#include "global_defs.h"
#include "main_tabs.h"
#include "printer_model.h"
#include "tab_rules.h"

#include <QAbstractButton>
#include <QMainWindow>
#include <QTabWidget>

// Outside any namespace, as the resource initialiser must be called.
static void loadPictureResources()
{
    Q_INIT_RESOURCE(pictures);
}

namespace zel {
namespace {

// Disabled at every step; the L410 step enables them again.
constexpr const char *passbookAndCashInButtons[] = {"btnPassBook", "btnPassBEntry", "cmdInfoPrint"};

constexpr const char *receiptButtons[] = {"CmdRect", "CmdRectLogo", "CmdDblRect", "CmdLong"};

} // namespace

QString pictureResource(const QString &name)
{
    // The static initialiser registers the resources once, on the first call, before any path into
    // them is used.
    static const bool loaded = (loadPictureResources(), true);
    (void)loaded;
    return ":/printers/" + name + ".png";
}

ModelWindow::ModelWindow(QMainWindow &window, QTabWidget &SSTab1, GlobalDefs &defs)
    : window_(window), SSTab1_(SSTab1), defs_(defs)
{
    // Looked up as ClickableLabel to hook the click; if the picture is another kind of widget, it
    // gets no cursor and no handler.
    if (auto *imPrinter = SSTab1_.findChild<ClickableLabel *>("imPrinter")) {
        imPrinter->setCursor(Qt::PointingHandCursor);
        imPrinter->setOnClick([this] { imPrinter_Click(); });
    }
    // The lambda captures this, so the ModelWindow must outlive the connection, which has window_
    // as its context.
    QObject::connect(&SSTab1_, &QTabWidget::currentChanged, &window_, [this](int tab) { SSTab1_Click(tab); });
}

void ModelWindow::imPrinter_Click()
{
    initEraseWaitCount(defs_);
    NextPrinterModel();
}

void ModelWindow::NextPrinterModel()
{
    // Disabled before the step, so a step that returns no profile (no current model, no image
    // demo) still leaves them off.
    for (const char *name : passbookAndCashInButtons)
        setControlEnabled(name, false);
    if (const auto profile = nextPrinterModel(defs_))
        applyModelProfile(*profile);
}

void ModelWindow::applyModelProfile(const ModelProfile &profile)
{
    window_.setWindowTitle(QString::fromStdString(profile.caption));
    if (auto *imPrinter = SSTab1_.findChild<QLabel *>("imPrinter"))
        imPrinter->setPixmap(QPixmap(pictureResource(QString::fromStdString(profile.pictureName))));
    if (profile.modelLabel)
        setControlText("lblModel", QString::fromStdString(*profile.modelLabel));
    // The setup and receipt tabs are shown at every step; the other four follow the profile.
    SSTab1_.setTabVisible(setupTab, true);
    SSTab1_.setTabVisible(receiptTab, true);
    SSTab1_.setTabVisible(slipMicrTab, profile.tab1Visible);
    SSTab1_.setTabVisible(twoColorTab, profile.tab4Visible);
    SSTab1_.setTabVisible(slipAndMicrTab, profile.tab5Visible);
    SSTab1_.setTabVisible(emblixTab, profile.tab6Visible);
    setControlVisible("Frame1", profile.frame1Visible);
    for (const char *name : passbookAndCashInButtons)
        setControlEnabled(name, profile.slipTabButtonsEnabled);
    // Only ever shown here and never hidden, so the frame stays once any step has shown it.
    if (profile.showImageFrame)
        setControlVisible("frmImage", true);
    if (profile.receiptButtonCaptions) {
        // receiptButtons and the caption array both hold four entries in the same order, so the
        // index pairs them.
        for (std::size_t index = 0; index < std::size(receiptButtons); ++index)
            setControlText(receiptButtons[index],
                           QString::fromStdString((*profile.receiptButtonCaptions)[index]));
    }
}

void ModelWindow::SSTab1_Click(int tab)
{
    const TabClickEffect effect = tabClickEffect(tab, defs_);
    for (const auto &[name, visible] : effect.visibility)
        setControlVisible(QString::fromStdString(name), visible);
    if (effect.lbl76Or80Caption)
        setControlText("lbl76Or80", QString::fromStdString(*effect.lbl76Or80Caption));
}

void ModelWindow::setControlVisible(const QString &name, bool visible)
{
    if (auto *control = SSTab1_.findChild<QWidget *>(name))
        control->setVisible(visible);
}

void ModelWindow::setControlEnabled(const QString &name, bool enabled)
{
    if (auto *control = SSTab1_.findChild<QWidget *>(name))
        control->setEnabled(enabled);
}

void ModelWindow::setControlText(const QString &name, const QString &text)
{
    if (auto *label = SSTab1_.findChild<QLabel *>(name))
        label->setText(text);
    else if (auto *button = SSTab1_.findChild<QAbstractButton *>(name))
        button->setText(text);
}

} // namespace zel
