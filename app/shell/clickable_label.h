// A label that runs an action when clicked: the printer picture and the
// maker's logo picture of the main window.
#pragma once

#include <QLabel>
#include <functional>
#include <utility>

namespace zel {

class ClickableLabel : public QLabel
{
public:
    using QLabel::QLabel;

    void setOnClick(std::function<void()> onClick) { onClick_ = std::move(onClick); }

protected:
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (onClick_)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

} // namespace zel
