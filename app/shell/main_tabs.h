// The pages of the main window's tab control SSTab1 and every control on
// them, built from one table.
//
// Sample buttons are found by their object name, the name the window's design
// gives them:
//
//   connect(findButton(window, "CmdATM"), &QPushButton::clicked, ...);
//
// Until a sample connects its button, a click on it does nothing.
#pragma once

#include <QString>
#include <functional>
#include <span>

class QObject;
class QPushButton;
class QTabWidget;
class QWidget;

namespace zel {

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
inline constexpr unsigned hiddenAtLoad = 1; // not visible when the window loads
inline constexpr unsigned selected = 2;     // the option selected in the design

// One control of the main window. Frames come before what they hold.
struct ControlSpec
{
    int tab; // page of SSTab1; outsideTabs for the off-screen image frame and its buttons
    ControlKind kind;
    const char *name;      // object name
    const char *caption;   // text as designed
    const char *container; // object name of the holding frame; nullptr: the page
    int column = 0;        // column of the page for controls the page holds
    unsigned flags = 0;
};

inline constexpr int outsideTabs = -1;

// The controls in design order.
std::span<const ControlSpec> mainWindowControls();

// Fills SSTab1 with its seven pages and their controls.
void buildTabPages(QTabWidget *SSTab1);

// The page of SSTab1 with this index.
QWidget *tabPage(QTabWidget *SSTab1, int index);

// The button with this object name among the window's children; nullptr
// when there is none.
QPushButton *findButton(const QWidget &window, const QString &objectName);

// Runs `onClick` on every click of the button with this object name, for as
// long as `context` lives; false when the window has no such button.
bool connectClick(const QWidget &window, const QString &objectName, const QObject *context,
                  std::function<void()> onClick);

} // namespace zel
