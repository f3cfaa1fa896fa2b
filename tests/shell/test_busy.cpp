/*
 * Checks the arithmetic that places a form on the screen, BusyState's nested hold count and what
 * its listeners are told, and PrintMessage's printing box and wait pointer across nested starts
 * and ends.
 */
#include "shell/busy_state.h"
#include "shell/form_center.h"
#include "shell/print_message.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

bool hourglassShows()
{
    // True only while an override cursor is set and it is the wait cursor.
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

TEST(FormCenter, PutsTheBoxCentredAcrossAndAboveTheMiddle)
{
    // Across: (15360 − 3510) / 2 = 5925. Down: the expected 4118.25 is 0.425 of the 9690 left
    // over, so the box sits above the centred 4845.
    const zel::FormPosition at = zel::formCenter(15360.0f, 11520.0f, 3510.0f, 1830.0f);
    EXPECT_FLOAT_EQ(at.top, 4118.25f);
    EXPECT_FLOAT_EQ(at.left, 5925.0f);
}

TEST(BusyState, NestedHoldsEndOnlyWithTheLastRelease)
{
    zel::BusyState state;
    std::vector<bool> told;
    // Told only when the state turns busy or idle, not on each hold or release, as the expected
    // {true, false} shows.
    state.addListener([&](bool busy) { told.push_back(busy); });
    state.hold();
    state.hold();
    state.release();
    EXPECT_TRUE(state.busy());
    state.release();
    EXPECT_FALSE(state.busy());
    // An extra release leaves the depth at zero and tells the listener nothing.
    state.release(); // one too many
    EXPECT_EQ(state.depth(), 0);
    EXPECT_EQ(told, (std::vector<bool>{true, false}));
}

TEST(PrintMessage, StartStartEndEndLeavesTheDefaultPointerAndNoBox)
{
    zel::BusyState state;
    // Ties the busy state to the application's override cursor; without it hourglassShows stays
    // false.
    zel::showBusyStateAsPointer(state);
    int pumped = 0;
    zel::PrintMessage message(state, [&] { ++pumped; });

    message.PrtMsgStart();
    EXPECT_TRUE(message.boxShown());
    EXPECT_TRUE(hourglassShows());
    message.PrtMsgStart();
    message.PrtMsgEnd();
    EXPECT_TRUE(message.boxShown()) << "the inner job's end closed the outer job's box";
    EXPECT_TRUE(hourglassShows());
    EXPECT_TRUE(state.busy());
    message.PrtMsgEnd();
    EXPECT_FALSE(message.boxShown());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(state.busy());
    // It does not run the pump either, which is why the count stays at 4.
    message.PrtMsgEnd(); // an end without a start changes nothing
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(pumped, 4) << "start and end each let queued events run once";
}

TEST(PrintMessage, BoxHasItsCaptionAndText)
{
    zel::BusyState state;
    zel::PrintMessage message(state, [] {});
    message.PrtMsgStart();
    QWidget *box = nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "FrmPrintMsg" && widget->isVisible())
            box = widget;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Printing...");
    auto *label = box->findChild<QLabel *>("Label1");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Printing Transaction...");
    // Closes the box and ends the hold, so no override cursor is left behind for later tests.
    message.PrtMsgEnd();
}

} // namespace
