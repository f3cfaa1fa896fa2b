// No text is cut in the windows laid out in twips: every caption's width in
// its own font fits the width its control shows it in. The program runs twice
// under ctest: with the machine's fonts, where the window headings get the
// metric twin of their font (ZEL_EXPECT_SERIF names it), and with a font
// configuration that leaves only the wide DejaVu faces.
#include "link/prompter.h"
#include "shell/frm_comm.h"
#include "shell/frm_comm_dialog.h"
#include "shell/frm_print_msg.h"
#include "shell/settings_store.h"
#include "slips/ui/frm_cash_in.h"
#include "slips/ui/frm_micr_form.h"
#include "temporary_config_home.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Answers Ok to every message without showing anything, so the dialogs can be built with no
// operator.
class SilentPrompter final : public zel::Prompter
{
public:
    zel::MessageAnswer show(const zel::Message &) override { return zel::MessageAnswer::Ok; }
};

// The rectangle a control draws its caption in.
QRect captionRect(const QWidget *control)
{
    // Buttons are measured in the style's contents sub-rectangle, which leaves out a radio
    // button's indicator. Other controls are measured in their contentsRect.
    if (const auto *button = qobject_cast<const QAbstractButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const bool radio = qobject_cast<const QRadioButton *>(control) != nullptr;
        return control->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_PushButtonContents, &option, button);
    }
    return control->contentsRect();
}

QString captionOf(const QWidget *control)
{
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    // cutCaptions passes only labels and buttons, so a control that is not a label is a button
    // here.
    return qobject_cast<const QAbstractButton *>(control)->text();
}

// The sibling of `control` that covers part of `text` (in the parent's
// coordinates), if any.
const QWidget *coveringSibling(const QWidget *control, const QRect &text)
{
    // Returns the first visible, non-window sibling whose geometry meets the text rectangle. The
    // parent's children include the control itself, which is skipped.
    for (const QObject *child : control->parentWidget()->children()) {
        const auto *sibling = qobject_cast<const QWidget *>(child);
        if (sibling && sibling != control && !sibling->isWindow() && sibling->isVisible() &&
            sibling->geometry().intersects(text))
            return sibling;
    }
    return nullptr;
}

// What of `window`'s captions does not fit its control, is covered by
// another control or cut by the window's edge, one line each.
std::vector<std::string> cutCaptions(QWidget &window)
{
    // The window is shown and its events processed so that style, fonts and layout are in place
    // before anything is measured.
    window.show();
    QApplication::processEvents();
    std::vector<std::string> cut;
    QList<QWidget *> controls;
    for (QLabel *label : window.findChildren<QLabel *>())
        controls.append(label);
    for (QAbstractButton *button : window.findChildren<QAbstractButton *>())
        controls.append(button);
    for (const QWidget *control : controls) {
        const QString caption = captionOf(control);
        // Empty captions and controls hidden within the window are not checked.
        if (caption.isEmpty() || !control->isVisibleTo(&window))
            continue;
        const QRect room = captionRect(control);
        const auto *label = qobject_cast<const QLabel *>(control);
        const bool radio = qobject_cast<const QRadioButton *>(control) != nullptr;
        // The flags follow each kind's drawing: a label's own alignment plus word wrap when set, a
        // radio button left and vertically centred, and any other button centred.
        const int flags = label   ? int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0)
                          : radio ? int(Qt::AlignLeft | Qt::AlignVCenter)
                                  : int(Qt::AlignCenter);
        // boundingRect inside room with these flags gives the size the caption needs in the
        // control's font, wrapped when the label wraps.
        const QRect needed = QFontMetrics(control->font()).boundingRect(room, flags, caption);
        const std::string name = control->objectName().toStdString() + " \"" + caption.toStdString() + "\"";
        // Only the first problem found is reported: too big for its room, covered by a sibling, or
        // the control outside the window. needed is in the control's coordinates, and moving it by
        // the control's position puts it in the parent's, as coveringSibling expects.
        if (needed.width() > room.width() || needed.height() > room.height())
            cut.push_back(name + " needs " + std::to_string(needed.width()) + "x" +
                          std::to_string(needed.height()) + " px in " +
                          QFontInfo(control->font()).family().toStdString() + ", has " +
                          std::to_string(room.width()) + "x" + std::to_string(room.height()));
        else if (const QWidget *sibling = coveringSibling(control, needed.translated(control->pos())))
            cut.push_back(name + " is covered by " + sibling->objectName().toStdString());
        else if (!window.rect().contains(QRect(control->mapTo(&window, QPoint(0, 0)), control->size())))
            cut.push_back(name + " reaches past the window's edge");
    }
    return cut;
}

std::string listed(const std::vector<std::string> &lines)
{
    std::string text;
    for (const std::string &line : lines)
        text += "\n  " + line;
    return text;
}

// The heading's font must be the family ctest names in ZEL_EXPECT_SERIF, so each of the two runs
// checks the font set it was given.
TEST(TextFits, TheHeadingsGetTheSerifThisRunExpects)
{
    const QByteArray expected = qgetenv("ZEL_EXPECT_SERIF");
    ASSERT_FALSE(expected.isEmpty()) << "ctest names the serif this run expects";
    zel::FrmPrintMsg box;
    const QLabel *heading = box.findChild<QLabel *>("Label1");
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(QFontInfo(heading->font()).family().toStdString(), expected.toStdString());
}

TEST(TextFits, BusyBox)
{
    zel::FrmPrintMsg box;
    const auto cut = cutCaptions(box);
    EXPECT_TRUE(cut.empty()) << listed(cut);
}

TEST(TextFits, CashInWindow)
{
    zel::slips::frmCashIn window;
    const auto cut = cutCaptions(window);
    EXPECT_TRUE(cut.empty()) << listed(cut);
}

TEST(TextFits, MicrWindow)
{
    zel::slips::frmMICRForm window;
    const auto cut = cutCaptions(window);
    EXPECT_TRUE(cut.empty()) << listed(cut);
}

TEST(TextFits, CommDialogs)
{
    zel::testing::TemporaryConfigHome configHome;
    // A temporary config home keeps the store's start-up read, and any defaults it writes, away
    // from the user's own settings.
    zel::SettingsStore store(zel::applicationNameFor("K360"));
    zel::ConnectionSettings settings = store.readAtStartUp();
    SilentPrompter prompter;
    zel::ConnectionEditing editing{settings, store, prompter, {}};
    zel::CommMode mode = zel::CommMode::SerialOnly;

    zel::frmCommDialog modes(mode, editing, {});
    // Built with true and with false, the two FrmComm pages are checked separately.
    zel::FrmComm serialPage(settings, true, prompter);
    zel::FrmComm ethernetPage(settings, false, prompter);
    for (QWidget *dialog : std::initializer_list<QWidget *>{&modes, &serialPage, &ethernetPage}) {
        const auto cut = cutCaptions(*dialog);
        EXPECT_TRUE(cut.empty()) << dialog->objectName().toStdString() << listed(cut);
    }
}

} // namespace
