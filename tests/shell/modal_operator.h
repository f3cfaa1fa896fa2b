// Plays the operator at the program's modal windows: the comm-mode dialog,
// message boxes, the about box. Each time another modal window becomes the
// active one, the next step of the script acts on it, queued so that the
// window's own event loop runs it.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace zel::testing {

class ModalOperator final : public QObject
{
public:
    // `window` is an object name, or "QMessageBox" for any message box.
    struct Step
    {
        std::string window;
        std::function<void(QWidget &)> act;
    };

    ModalOperator() { qApp->installEventFilter(this); }
    ~ModalOperator() override { qApp->removeEventFilter(this); }

    // Clicks the window's child button of that object name.
    static std::function<void(QWidget &)> click(const char *button)
    {
        return [button](QWidget &window) {
            if (auto *control = window.findChild<QAbstractButton *>(button))
                control->click();
        };
    }
    // Presses a message box's first button (OK where it has one).
    static void pressOk(QWidget &window)
    {
        auto &box = static_cast<QMessageBox &>(window);
        QAbstractButton *ok = box.button(QMessageBox::Ok);
        (ok ? ok : box.buttons().front())->click();
    }

    void then(std::string window, std::function<void(QWidget &)> act)
    {
        steps_.push_back({std::move(window), std::move(act)});
    }
    // Picks the comm mode by its option's object name and closes the dialog.
    void picksCommMode(const char *option)
    {
        then("frmCommDialog", [option](QWidget &dialog) {
            click(option)(dialog);
            click("OKButton")(dialog);
        });
    }
    void pressesOkInABox() { then("QMessageBox", pressOk); }

    std::vector<std::string> boxTexts;  // every message box that showed, in order
    std::vector<std::string> unplanned; // modal windows no step was left for, or of another kind
    bool finished() const { return steps_.empty(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow())
            QMetaObject::invokeMethod(
                this, [this] { look(); }, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    void look()
    {
        QWidget *active = QApplication::activeModalWidget();
        if (!active || active == seen_.data())
            return;
        seen_ = active;
        const bool box = active->inherits("QMessageBox");
        if (box)
            boxTexts.push_back(static_cast<QMessageBox *>(active)->text().toStdString());
        const std::string name = box ? "QMessageBox" : active->objectName().toStdString();
        if (steps_.empty() || steps_.front().window != name) {
            // Closed all the same, so a test that went wrong ends instead of waiting.
            unplanned.push_back(name);
            if (box)
                pressOk(*active);
            else
                active->close();
            return;
        }
        const Step step = steps_.front();
        steps_.pop_front();
        step.act(*active);
    }

    std::deque<Step> steps_;
    QPointer<QWidget> seen_;
};

} // namespace zel::testing
