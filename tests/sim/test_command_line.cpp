// zel-virtual-printer and zel-stream-decode as programs: help, a recorded run
// decoded into lines, loopback only, the stop by itself.
#include "loopback_sockets.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zel::sim {
namespace {

using namespace std::chrono_literals;

QString printerProgram()
{
    return QStringLiteral(ZEL_VIRTUAL_PRINTER);
}
QString decoderProgram()
{
    return QStringLiteral(ZEL_STREAM_DECODE);
}

// Waits up to 30 seconds; a time-out fails the test through EXPECT but still reads the exit code
// and output. Standard output comes first, then standard error, so a search finds text from either
// stream but cannot tell which one it came from.
std::string run(const QString &program, const QStringList &arguments, int &exitCode)
{
    QProcess process;
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    exitCode = process.exitCode();
    return (process.readAllStandardOutput() + process.readAllStandardError()).toStdString();
}

// Each option is searched for with its argument placeholder, so "--port N" fails if the help names
// the option without the N. The streamed option names which string is missing.
TEST(VirtualPrinterProgram, HelpDocumentsEveryOption)
{
    int exitCode = -1;
    const std::string help = run(printerProgram(), {"--help"}, exitCode);
    EXPECT_EQ(exitCode, 0);
    for (const char *option : {"--port N",
                               "--address ADDR",
                               "--no-tcp",
                               "--pty",
                               "--usb-root DIR",
                               "--record FILE",
                               "--stop-after SECONDS",
                               "--rule TEXT",
                               "--rules FILE",
                               "--no-standard-rules",
                               "--query CODE=TEXT",
                               "--erase-delay MS",
                               "--micr-line TEXT",
                               "--no-scan",
                               "--scan-status HEX",
                               "--scan-delay MS",
                               "--image FILE",
                               "--image-status HEX",
                               "--image-host ADDR",
                               "--image-port N",
                               "--image-source ADDR",
                               "--push-image",
                               "--help"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(VirtualPrinterProgram, RecordsARunThatTheDecoderPrintsAsLines)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString recordFile = folder.filePath("run.txt");
    QProcess printer;
    printer.start(printerProgram(),
                  {"--port", "0", "--stop-after", "60", "--record", recordFile, "--query", "A3=9.87Z"});
    ASSERT_TRUE(printer.waitForReadyRead(10000));
    const QStringList first = QString::fromUtf8(printer.readLine()).trimmed().split(' ');
    ASSERT_EQ(first.size(), 3) << first.join(' ').toStdString();
    EXPECT_EQ(first[0], "tcp");
    EXPECT_EQ(first[1], "127.0.0.1");

    {
        // The client lives in its own block, so its socket is closed by the destructor before the
        // printer is terminated.
        testing::LoopbackClient client(static_cast<std::uint16_t>(first[2].toUInt()));
        ASSERT_TRUE(client.connected());
        client.send(parseBytes("1B 40 1B 61 01 1B 21 10") + "Hello" + parseBytes("0A 1B 21 00 1B 61 00"));
        client.send(parseBytes("\"Total\" 1B 45 01 \"  9.99\" 1B 45 00 0A 1B 64 02 19"));
        // The query comes last: its answer shows that everything before it is recorded.
        client.send(parseBytes("1D 49 40 A3"));
        // Six bytes are the echoed A3 code followed by the five characters of "9.87Z".
        EXPECT_EQ(client.receive(6), parseBytes("A3") + "9.87Z");
    }
    // terminate sends SIGTERM. The checks that follow require a normal exit with code 0, so the
    // program must treat the signal as an orderly stop.
    printer.terminate();
    ASSERT_TRUE(printer.waitForFinished(10000));
    EXPECT_EQ(printer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(printer.exitCode(), 0);

    int exitCode = -1;
    const std::string listing = run(decoderProgram(), {recordFile}, exitCode);
    EXPECT_EQ(exitCode, 0) << listing;
    // These lines are matched character for character, quotes and newline included, so any change
    // to the listing's wording breaks them.
    EXPECT_NE(listing.find("| centred, double height: \"Hello\"\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("| left: \"Total\"{normal} \"  9.99\"{emphasized}\n"), std::string::npos)
        << listing;
    EXPECT_NE(listing.find("GS I @  1D 49 40 A3  (printer query)"), std::string::npos) << listing;
}

TEST(VirtualPrinterProgram, DecoderReportsTheFirstByteOutsideTheGrammar)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath("bad.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    // Offset 8 traced: 1B 40 fills offsets 0 and 1 and "Price " fills offsets 2 to 7, so the 1C
    // lands at offset 8.
    out.write("W 1B 40 \"Price \" 1C \"4.05\" 0A\n");
    out.close();
    int exitCode = -1;
    const std::string listing = run(decoderProgram(), {file}, exitCode);
    // A stream with a byte outside the grammar makes the decoder exit with 1, not 0.
    EXPECT_EQ(exitCode, 1);
    EXPECT_NE(listing.find("error: offset 8: stray byte 1C"), std::string::npos) << listing;
}

TEST(VirtualPrinterProgram, DecoderListsTheUkPostageSlipWithItsPoundSign)
{
    int exitCode = -1;
    const std::string listing = run(decoderProgram(), {ZEL_UK_POSTAGE_SLIP}, exitCode);
    EXPECT_EQ(exitCode, 0) << listing;
    // 9C, the pound sign of the printer, is "œ" in Windows-1252.
    EXPECT_NE(listing.find("\"" + std::string(23, ' ') + "23/06/04 œ4.05 FELO1\""), std::string::npos)
        << listing;
}

TEST(VirtualPrinterProgram, TakesOnlyLoopbackAddresses)
{
    // Each argument set adds --port 0 so that only the named address decides the outcome.
    const QStringList refused[] = {
        {"--address", "0.0.0.0", "--port", "0"},
        {"--address", "10.1.2.3", "--port", "0"},
        {"--image-host", "192.0.2.1", "--port", "0"},
        {"--image-source", "10.0.0.2", "--port", "0"},
    };
    for (const QStringList &arguments : refused) {
        int exitCode = 0;
        const std::string output = run(printerProgram(), arguments, exitCode);
        EXPECT_NE(exitCode, 0) << arguments.join(' ').toStdString();
        // Besides a non-zero exit, the refusal must say "loopback" somewhere in stdout or stderr.
        EXPECT_NE(output.find("loopback"), std::string::npos) << output;
    }
}

TEST(VirtualPrinterProgram, StopsByItself)
{
    QProcess printer;
    // A one-second stop with a 15-second wait: a printer that ignores --stop-after fails the test.
    printer.start(printerProgram(), {"--port", "0", "--stop-after", "1"});
    ASSERT_TRUE(printer.waitForFinished(15000));
    EXPECT_EQ(printer.exitCode(), 0);
}

} // namespace
} // namespace zel::sim
