/*
 * Starts the demo program. It creates the Qt application and the program window, attaches the scan
 * window and each group of receipt and slip buttons, and runs the printer start-up. Only then does
 * it show the window and enter the event loop. All the attach calls come before startUp, so the
 * window is complete before any start-up dialog appears.
 */
#include "imaging/image_folder.h"
#include "imaging/ui/scan_window_opener.h"
#include "receipts/demo_buttons.h"
#include "receipts/market_buttons.h"
#include "receipts/receipt_buttons.h"
#include "receipts/summary_paper_controls.h"
#include "receipts/two_colour_buttons.h"
#include "shell/demo_program.h"
#include "slips/ui/cycle_buttons.h"
#include "slips/ui/micr_buttons.h"
#include "slips/ui/slip_and_micr_tab_buttons.h"
#include "slips/ui/slip_document_buttons.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    zel::DemoProgram program;
    // Scanned images go to the user data folder; the program folder is passed as well.
    zel::imaging::attachScanWindow(program.window(),
                                   zel::imaging::ImageFolder(zel::imaging::ImageFolder::userDataFolder()),
                                   QCoreApplication::applicationDirPath().toStdString());
    zel::attachReceiptButtons(program.window());
    zel::attachSpeedTestAndDemo(program.window());
    zel::attachSummaryAndPaperTypeControls(program.window());
    zel::attachTwoColourButtons(program.window());
    zel::attachMarketButtons(program.window());
    zel::slips::attachMicrButtons(program.window());
    zel::slips::attachSlipDocumentButtons(program.window());
    zel::slips::attachSlipAndMicrTabButtons(program.window());
    zel::slips::attachCycleButtons(program.window());
    // The start-up connects to the printer before the window shows; its
    // dialogs and failure boxes come first.
    program.window().startUp();
    program.window().show();
    // The exit code is the one the event loop returns.
    return app.exec();
}
