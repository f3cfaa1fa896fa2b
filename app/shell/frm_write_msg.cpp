/*
 * Builds the "Downloading..." window and the DownloadWindow that creates it on the first show,
 * sets the file name, fits and centres it, and destroys it on unload.
 */
#include "frm_write_msg.h"

#include "window_heading.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace zel {
namespace {

// 4800 x 1500 twips at 15 twips per pixel.
constexpr int windowWidth = 320;
constexpr int windowHeight = 100;

// Centres the whole frame, title bar included, on the available area. Without a primary screen the
// window stays where it is.
void centreOnScreen(QWidget &window)
{
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = window.frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window.move(frame.topLeft());
    }
}

} // namespace

FrmWriteMsg::FrmWriteMsg() : QWidget(nullptr, Qt::Dialog | Qt::WindowTitleHint)
{
    setObjectName("frmWriteMsg");
    setWindowTitle("Downloading...");
    setMinimumSize(windowWidth, windowHeight);
    QLabel *heading = windowHeading(this, "Downloading Logos...", 13.5);
    lblFileName_ = new QLabel(this);
    lblFileName_->setObjectName("lblFileName");
    lblFileName_->setAlignment(Qt::AlignCenter);
    lblFileName_->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(lblFileName_);
}

QtDownloadWindow::QtDownloadWindow() = default;
QtDownloadWindow::~QtDownloadWindow() = default;

void QtDownloadWindow::show(const std::string &path)
{
    // Later shows reuse this window until unload; only the label changes.
    if (!window_)
        window_ = std::make_unique<FrmWriteMsg>();
    // Paths are shown as the system spells them; names are bytes, not text.
    window_->lblFileName()->setText(QString::fromLocal8Bit(path.data(), static_cast<qsizetype>(path.size())));
    // Fits the new name before centring, so the centre uses the final size.
    window_->adjustSize();
    centreOnScreen(*window_);
    window_->show();
    // Paints now instead of at the next event-loop pass.
    window_->repaint();
}

void QtDownloadWindow::unload()
{
    // The next show builds a fresh window.
    window_.reset();
}

} // namespace zel
