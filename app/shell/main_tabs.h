// The pages of the main window's tab control SSTab1 and every control on
// them, built from one table.
//
// Buttons are found by their object name, the name the window's design gives
// them. Each tab's buttons are wired from a table whose rows start with that
// name:
//
//   constexpr ButtonRow<Document> documentButtons[] = {{"CmdATM", ATMrecpt}, ...};
//   connectButtons(window, &window, documentButtons, [&](const ButtonRow<Document> &row) { ... });
//
// Until its button is connected, a click on it does nothing.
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

// A row of a button table: the button and what its click runs or uses.
// Tables whose buttons need more than one value have rows of their own that
// start the same way.
template <typename Action> struct ButtonRow
{
    const char *objectName;
    Action action;
};

// Runs `onClick(row)` on every click of the button that each row of `rows`
// names by its `objectName`, for as long as `context` lives. Returns how many
// of the buttons the window has.
template <typename Rows, typename OnClick>
int connectButtons(const QWidget &window, const QObject *context, const Rows &rows, OnClick onClick)
{
    int found = 0;
    for (const auto &row : rows)
        found += connectClick(window, row.objectName, context, [row, onClick] { onClick(row); });
    return found;
}

} // namespace zel
