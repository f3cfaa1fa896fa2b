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

class QObject;
class QPushButton;
class QTabWidget;
class QWidget;

namespace zel {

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
