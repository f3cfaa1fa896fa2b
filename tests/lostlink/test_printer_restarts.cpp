// A TCP printer that restarts on the reset command 1D FF: the virtual printer
// resets the connection 300 ms after it, and the program connects again in
// the pause that follows the command, so the job goes on. The stream of a
// whole job equals the stream to a printer that does not restart, spread over
// the new connections. A printer that resets during an answer wait, or in
// the pauses inside one command (a logo's chunks), ends the job with one box
// and no new connection inside it; one attempt connects once the job is over.
#include "link/link_error.h"
#include "receipts/demo_buttons.h"
#include "receipts/receipt_buttons.h"
#include "receipts/two_colour_buttons.h"
#include "shell/job_frame.h"
#include "shell/tcp_window_rig.h"
#include "sim/virtual_printer.h"
#include "support/bmp_builder.h"

#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace zel {
namespace {

using namespace std::chrono_literals;

constexpr const char *restartsOnReset = "on 1D FF silent then after 300ms reset";

std::size_t occurrences(const Bytes &stream, const Bytes &command)
{
    std::size_t count = 0;
    for (std::size_t at = stream.find(command); at != Bytes::npos; at = stream.find(command, at + 1))
        ++count;
    return count;
}

// The main window on a real TCP link to the virtual printer. Real time runs
// while the printer owes an answer or a reset it was asked for, and until the
// program stands connected again after each reset (or, where the job is to
// end on the loss, has seen it); then every wait moves virtual time over.
struct RestartRig
{
    // `rules` reset the connection after each `resetTrigger`; none: a printer
    // that does not restart. The program connects at once, unless the test
    // runs the window's start-up itself (`startsUp`).
    explicit RestartRig(const std::string &rules = {}, Bytes resetTrigger = hex("1D FF"),
                        bool startsUp = false)
        : trigger(rules.empty() ? Bytes() : std::move(resetTrigger))
    {
        sim::PrinterOptions options;
        options.rules = sim::standardRules();
        const std::vector<sim::Rule> extra = sim::parseRules(rules);
        options.rules.insert(options.rules.begin(), extra.begin(), extra.end());
        options.stopAfter = 120s;
        printer = std::make_unique<sim::VirtualPrinter>(options);
        printer->start();
        std::filesystem::create_directory(programFolder / "Logo");
        rig.window.logos().setProgramFolder(programFolder.path().string());
        if (!startsUp)
            rig.connectTo(printer->tcpPort());
        rig.pump.settled = [this] { return settled(); };
    }

    // The window's start-up; the operator picks Ethernet with the printer's
    // address and port.
    void startUp()
    {
        rig.chooser.steps.push_back([this] {
            rig.defs.connection.sIPAddress = "127.0.0.1";
            rig.defs.connection.lTcpPort = printer->tcpPort();
            return CommMode::Ethernet;
        });
        rig.window.startUp();
    }

    bool settled()
    {
        const sim::Recording recording = printer->recording();
        const Bytes received = recording.receivedBytes();
        // The erase's answer: the byte stays in the input until a later purge.
        answered = answered || rig.tcp.InputDataLen() > 0;
        if (occurrences(received, hex("1D 40 31")) > 0 && !answered)
            return false;
        const std::size_t resets = trigger.empty() ? 0 : occurrences(received, trigger);
        if (recording.count(sim::PrinterEvent::Kind::ResetByPrinter) < resets)
            return false;
        // A trigger the printer has not read yet would let a wait run out first.
        const bool connected = rig.tcp.State() == SocketState::Connected;
        if (connected && recording.receivedOn(static_cast<int>(connections(recording))).size() <
                             rig.sent.sentOverThisConnection())
            return false;
        const bool connectedAgain = connections(recording) == resets + 1 && connected;
        return connectedAgain || (endsOnLoss && rig.link.lostConnection());
    }

    void click(const char *button)
    {
        QPushButton *found = rig.window.findChild<QPushButton *>(button);
        ASSERT_NE(found, nullptr) << button;
        found->click();
    }

    // What the printer received from the click on `button`: the program
    // sends a marker after the job, and the printer has it all once the
    // marker came.
    Bytes receivedFrom(const char *button)
    {
        const std::size_t before = printer->received().size();
        click(button);
        const Bytes marker = "<end of job>";
        try {
            rig.link.Transmit(marker);
        } catch (const LinkError &error) {
            ADD_FAILURE() << "no link after the job: " << error.what();
            return printer->received().substr(before);
        }
        EXPECT_TRUE(printer->waitUntil(
            [&](const sim::Recording &recording) { return recording.receivedBytes().ends_with(marker); },
            10s));
        const Bytes received = printer->received();
        return received.substr(before, received.size() - before - marker.size());
    }

    static std::size_t connections(const sim::Recording &recording)
    {
        return recording.count(sim::PrinterEvent::Kind::Connected);
    }
    std::size_t connections() const { return connections(printer->recording()); }

    Bytes trigger;
    bool answered = false;
    bool endsOnLoss = false;
    std::unique_ptr<sim::VirtualPrinter> printer;
    testing::TcpWindowRig rig;
    test::TempFolder programFolder;
};

struct TwoColourModel
{
    const char *name;
    bool GlobalDefs::*flag;
    std::vector<const char *> logoFiles;
    std::size_t resets; // 1D FF of the legacy colorization off, and of the L410's settings
};

void PrintTo(const TwoColourModel &model, std::ostream *out)
{
    *out << model.name;
}

class TwoColourLogosOnARestartingPrinter : public ::testing::TestWithParam<TwoColourModel>
{
};

// "Download Two-Color Logos" as the operator runs it: erase confirmed.
Bytes downloadTwoColourLogos(RestartRig &run, const TwoColourModel &model)
{
    run.rig.defs.sModelName = model.name;
    run.rig.defs.*model.flag = true;
    run.rig.defs.iEraseWaitCount = 5;
    for (const char *name : model.logoFiles)
        test::writeFile(run.programFolder / "Logo" / name, std::string(name) + " data");
    EXPECT_EQ(attachTwoColourButtons(run.rig.window, "libKvBmp-not-needed.so"), 13);
    run.rig.prompter.answers.push_back(MessageAnswer::Yes);
    return run.receivedFrom("cmdDownload2C");
}

TEST_P(TwoColourLogosOnARestartingPrinter, SendsEveryLogoAndSettingAsToAPrinterThatDoesNotRestart)
{
    const TwoColourModel &model = GetParam();
    RestartRig steady;
    const Bytes expected = downloadTwoColourLogos(steady, model);
    ASSERT_EQ(steady.connections(), 1u);

    RestartRig restarting(restartsOnReset);
    const Bytes received = downloadTwoColourLogos(restarting, model);
    EXPECT_EQ(received, expected);
    EXPECT_EQ(restarting.printer->recording().count(sim::PrinterEvent::Kind::ResetByPrinter), model.resets);
    EXPECT_EQ(restarting.connections(), model.resets + 1);
    EXPECT_EQ(restarting.rig.prompter.shown.size(), 1u)
        << "only the erase warning, no lost connection: " << restarting.rig.prompter.shown.back().text;
    EXPECT_EQ(restarting.rig.window.statusPanels().panelText(3), "Two Color Logos");
    EXPECT_FALSE(restarting.rig.busy.busy());
    EXPECT_FALSE(restarting.rig.link.lostConnection());
}

INSTANTIATE_TEST_SUITE_P(
    Models, TwoColourLogosOnARestartingPrinter,
    ::testing::Values(
        TwoColourModel{"K360", &GlobalDefs::bModelK360, {"signature_0.lgo", "Zel Logo Mono65.bmp"}, 1},
        TwoColourModel{"L410",
                       &GlobalDefs::bModelL410,
                       {"Zel Logo Color.lgo", "margin3.lgo", "bankingCoupfix.lgo", "signature_0.lgo",
                        "Zel Logo Mono65.bmp"},
                       2}),
    [](const auto &info) { return std::string(info.param.name); });

// The maintenance button that restarts the printer, then "Products".
struct Restart
{
    const char *button;
    std::vector<MessageAnswer> answers;
};

Bytes restartThenProducts(RestartRig &run, const Restart &restart)
{
    run.rig.defs.sModelName = "K360";
    run.rig.defs.bModelK360 = true;
    EXPECT_EQ(attachReceiptButtons(run.rig.window), 3);
    run.rig.prompter.answers.assign(restart.answers.begin(), restart.answers.end());
    run.click(restart.button);
    return run.receivedFrom("CmdRect");
}

TEST(PrinterRestarts, AfterResetOrClearErrorTheNextJobPrintsWithoutCommSetup)
{
    const Restart restarts[] = {{"cmdResetFirmware", {}}, {"cmdErrorReboot", {MessageAnswer::Yes}}};
    for (const Restart &restart : restarts) {
        SCOPED_TRACE(restart.button);
        RestartRig steady;
        const Bytes products = restartThenProducts(steady, restart);
        ASSERT_GT(products.size(), 100u);

        RestartRig restarting(restartsOnReset);
        EXPECT_EQ(restartThenProducts(restarting, restart), products);
        EXPECT_EQ(restarting.connections(), 2u);
        EXPECT_EQ(restarting.rig.prompter.shown.size(), restart.answers.size())
            << restarting.rig.prompter.shown.back().text;
        EXPECT_FALSE(restarting.rig.busy.busy());
    }
}

// "Products" on a printer that does not restart: what the next click sends.
Bytes productsOfASteadyPrinter()
{
    RestartRig steady;
    steady.rig.defs.sModelName = "K360";
    steady.rig.defs.bModelK360 = true;
    EXPECT_EQ(attachReceiptButtons(steady.rig.window), 3);
    return steady.receivedFrom("CmdRect");
}

// A box of the program's own kind, shown with its event loop for a moment, as
// the operator reads it; `whileOpen` runs just before it closes.
void showARealBoxForAMoment(const std::function<void()> &whileOpen)
{
    QMessageBox box(QMessageBox::Warning, "Printer Link Error", "read by the operator", QMessageBox::Ok);
    QTimer::singleShot(50, &box, [&] {
        whileOpen();
        box.accept();
    });
    box.exec();
}

// The lost-connection box is closed: one attempt, with its 5 s wait. A
// printer that is back prints the next "Products" over the new connection,
// which gets nothing else; one that stays away gets the attempt's box, whose
// Cancel ends the program.
void expectOneAttemptOnceTheBoxIsClosed(RestartRig &run, bool comesBack, const Bytes &products)
{
    if (!comesBack) {
        run.printer->setRefusing(true);
        // Real time until the refusal came, then the rest of the 5 s.
        run.rig.pump.settled = [&run] { return run.rig.tcp.State() == SocketState::Error; };
    }
    const Milliseconds before = run.rig.clock.elapsed();
    run.rig.link.letEventsRun();
    EXPECT_GE(run.rig.clock.elapsed() - before, Milliseconds{5000});
    if (comesBack) {
        EXPECT_EQ(run.connections(), 2u);
        EXPECT_FALSE(run.rig.link.lostConnection());
        EXPECT_EQ(run.receivedFrom("CmdRect"), products) << "the next click prints";
        EXPECT_EQ(run.printer->recording().receivedOn(2), products + "<end of job>");
        EXPECT_EQ(run.rig.prompter.shown.size(), 1u) << run.rig.prompter.shown.back().text;
    } else {
        ASSERT_EQ(run.rig.prompter.shown.size(), 2u);
        EXPECT_EQ(run.rig.prompter.shown[1], tcpFailureMessage(SocketState::Error))
            << run.rig.prompter.shown[1].text;
        EXPECT_EQ(run.rig.program.endCalls, 1) << "Cancel ends the program";
        EXPECT_EQ(run.connections(), 1u);
    }
    EXPECT_FALSE(run.rig.busy.busy());
}

TEST(PrinterRestarts, AResetDuringTheDemosPaperStatusWaitEndsTheJobWithOneBoxThenOneAttemptConnects)
{
    struct Printer
    {
        const char *name;
        bool comesBack;
    };
    const Bytes products = productsOfASteadyPrinter();
    ASSERT_GT(products.size(), 100u);
    for (const Printer printer : {Printer{"back", true}, Printer{"away", false}}) {
        SCOPED_TRACE(printer.name);
        RestartRig run("on 1B 76 silent then after 300ms reset", hex("1B 76"));
        run.endsOnLoss = true;
        run.rig.defs.sModelName = "K360";
        run.rig.defs.bModelK360 = true;
        ASSERT_GT(attachSpeedTestAndDemo(run.rig.window), 0);
        ASSERT_EQ(attachReceiptButtons(run.rig.window), 3);
        run.rig.prompter.answers = {MessageAnswer::Ok, MessageAnswer::Cancel};
        std::size_t connectionsWhileTheBoxShows = 0;
        run.rig.prompter.whileShown = [&](const Message &) {
            if (run.rig.prompter.shown.size() == 1)
                showARealBoxForAMoment([&] { connectionsWhileTheBoxShows = run.connections(); });
        };
        run.click("CmdStart1");

        EXPECT_EQ(connectionsWhileTheBoxShows, 1u) << "a connection while the operator reads the box";
        EXPECT_EQ(run.connections(), 1u) << "a connection inside the job or the box";
        const std::optional<std::string> lost = run.rig.link.lostConnection();
        ASSERT_TRUE(lost);
        EXPECT_EQ(run.rig.prompter.shown,
                  std::vector<Message>{connectionLostMessage(*lost, AfterLoss::LinkConnectsAgain)});
        EXPECT_FALSE(run.rig.busy.busy());

        // The job is over.
        expectOneAttemptOnceTheBoxIsClosed(run, printer.comesBack, products);
    }
}

// "Download Two-Color Logos" of the K360 with a 4000-byte signature logo,
// then "Products"; the job is to end on the loss. Returns the signature.
Bytes prepareTwoColourLogosEndingOnLoss(RestartRig &run)
{
    run.endsOnLoss = true;
    run.rig.defs.sModelName = "K360";
    run.rig.defs.bModelK360 = true;
    run.rig.defs.iEraseWaitCount = 5;
    Bytes signature;
    while (signature.size() < 4000)
        signature += "SIGNATURE LOGO ROW " + std::to_string(signature.size()) + " ";
    test::writeFile(run.programFolder / "Logo" / "signature_0.lgo", signature);
    test::writeFile(run.programFolder / "Logo" / "Zel Logo Mono65.bmp", test::BmpBuilder(40, 20, 1).bytes());
    EXPECT_EQ(attachTwoColourButtons(run.rig.window, "libKvBmp-not-needed.so"), 13);
    EXPECT_EQ(attachReceiptButtons(run.rig.window), 3);
    return signature;
}

// "Download Two-Color Logos", erase confirmed: the job ends on the loss with
// one box after the erase warning.
void downloadEndingOnTheLossWithOneBox(RestartRig &run)
{
    run.rig.prompter.answers = {MessageAnswer::Yes, MessageAnswer::Ok};
    run.click("cmdDownload2C");
    const std::optional<std::string> lost = run.rig.link.lostConnection();
    ASSERT_TRUE(lost);
    ASSERT_EQ(run.rig.prompter.shown.size(), 2u) << "the erase warning, then one box";
    EXPECT_EQ(run.rig.prompter.shown[1], connectionLostMessage(*lost, AfterLoss::LinkConnectsAgain));
}

// The logo download ended on the loss with one box after the erase warning:
// one attempt once it is over, and the new connection gets the next
// "Products" alone.
void expectOnlyTheNextClickOnTheNewConnection(RestartRig &run, const Bytes &products)
{
    run.rig.link.letEventsRun();
    EXPECT_EQ(run.connections(), 2u) << "one attempt once the job is over";
    EXPECT_EQ(run.receivedFrom("CmdRect"), products) << "the next click prints";
    EXPECT_EQ(run.printer->recording().receivedOn(2), products + "<end of job>")
        << "the new connection got more than the next click's job";
    EXPECT_EQ(run.rig.prompter.shown.size(), 2u) << run.rig.prompter.shown.back().text;
}

// "Download Two-Color Logos" (K360) on a printer that resets 60 ms after the
// signature logo's select, while its chunks are being sent.
TEST(PrinterRestarts, AResetInsideALogoDownloadEndsTheJobAndNoLogoByteReachesTheNewConnection)
{
    const Bytes products = productsOfASteadyPrinter();
    RestartRig run("on 1D 23 20 silent then after 60ms reset", hex("1D 23 20"));
    const Bytes signature = prepareTwoColourLogosEndingOnLoss(run);
    ASSERT_NO_FATAL_FAILURE(downloadEndingOnTheLossWithOneBox(run));
    EXPECT_FALSE(run.rig.busy.busy());
    EXPECT_EQ(run.connections(), 1u) << "a connection inside the job";
    // The reset came while the chunks went: the first connection has part of the file.
    const Bytes first = run.printer->recording().receivedOn(1);
    const std::size_t select = first.rfind(hex("1D 23 20"));
    ASSERT_NE(select, Bytes::npos);
    EXPECT_LT(first.size() - select - 3, signature.size());

    expectOnlyTheNextClickOnTheNewConnection(run, products);
}

// A printer that resets during start-up, in the firmware query or right
// after the printer initialisation before it: one box, no connection while
// it shows, then one attempt once it is closed. A printer that is back
// prints the next click; one that stays away gets the attempt's box.
TEST(PrinterRestarts, AResetDuringStartUpGivesOneBoxThenOneAttemptConnects)
{
    struct Reset
    {
        const char *name;
        const char *rules;
        const char *trigger;
    };
    const Reset resets[] = {
        {"in the firmware query", "on 1D 49 40 A3 silent then after 100ms reset", "1D 49 40 A3"},
        {"right after 1B 40", "on 1B 40 silent then after 20ms reset\non 1D 49 40 A3 silent", "1B 40"},
    };
    const Bytes products = productsOfASteadyPrinter();
    ASSERT_GT(products.size(), 100u);
    for (const Reset &reset : resets)
        for (const bool comesBack : {true, false}) {
            SCOPED_TRACE(std::string(reset.name) + (comesBack ? ", back" : ", away"));
            RestartRig run(reset.rules, hex(reset.trigger), true);
            run.endsOnLoss = true;
            run.rig.prompter.answers = {MessageAnswer::Ok, MessageAnswer::Cancel};
            std::size_t connectionsWhileTheBoxShows = 0;
            run.rig.prompter.whileShown = [&](const Message &) {
                if (run.rig.prompter.shown.size() == 1)
                    showARealBoxForAMoment([&] { connectionsWhileTheBoxShows = run.connections(); });
            };
            run.startUp();

            EXPECT_EQ(connectionsWhileTheBoxShows, 1u) << "a connection while the operator reads the box";
            EXPECT_EQ(run.connections(), 1u);
            const std::optional<std::string> lost = run.rig.link.lostConnection();
            ASSERT_TRUE(lost);
            EXPECT_EQ(run.rig.prompter.shown,
                      std::vector<Message>{connectionLostMessage(*lost, AfterLoss::LinkConnectsAgain)});
            EXPECT_FALSE(run.rig.busy.busy());

            // A printer back from its restart no longer resets on these.
            run.printer->setRules(sim::standardRules());
            ASSERT_EQ(attachReceiptButtons(run.rig.window), 3);
            expectOneAttemptOnceTheBoxIsClosed(run, comesBack, products);
        }
}

// "Resend Image" (no busy guard) pressed while "Download Two-Color Logos"
// sends the signature logo's chunks; the printer resets in Resend's pause.
TEST(PrinterRestarts, AResendInsideALogosChunksMeetsTheResetAndTheLossIsToldOnce)
{
    const Bytes products = productsOfASteadyPrinter();
    RestartRig run("on 1D 23 20 silent then after 300ms reset", hex("1D 23 20"));
    const Bytes signature = prepareTwoColourLogosEndingOnLoss(run);
    // Pressed as the chunks begin, it runs in the pause after the first chunk.
    bool pressed = false;
    run.rig.sent.beforeTransmit = [&](const Bytes &data) {
        if (pressed || data != hex("1D 23 20"))
            return;
        pressed = true;
        QTimer::singleShot(0, &run.rig.window, [&run] { run.click("btnTab2ResendImage"); });
    };
    ASSERT_NO_FATAL_FAILURE(downloadEndingOnTheLossWithOneBox(run));
    EXPECT_EQ(run.connections(), 1u) << "a connection inside the job";
    const Bytes first = run.printer->recording().receivedOn(1);
    const std::size_t select = first.rfind(hex("1D 23 20"));
    ASSERT_NE(select, Bytes::npos);
    EXPECT_NE(first.find(hex("1F 49 0B 1F 49 06"), select), Bytes::npos) << "Resend ran inside the chunks";
    EXPECT_LT(first.size() - select - 3 - 6, signature.size());
    EXPECT_FALSE(run.rig.busy.busy());

    expectOnlyTheNextClickOnTheNewConnection(run, products);
}

} // namespace
} // namespace zel
