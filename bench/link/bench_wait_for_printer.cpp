// CPU time the program spends while WaitForPrinter runs into its 20 s
// time-out: a printer on 127.0.0.1 that accepts the connection and stays
// silent, and never signals clear-to-send. Goal: under 1 % of the wall time.
#include "link/printer_link.h"
#include "link/tcp_client.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sys/resource.h>

namespace {

using namespace zel;

// Adds user and system CPU time of the whole process, seconds plus microseconds, so the difference
// of two calls is the CPU spent between them.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The TCP connection in the serial slot, with the clear-to-send line low, so
// the wait polls a live socket for the whole time-out.
class WithoutClearToSend final : public Transport
{
public:
    explicit WithoutClearToSend(Transport &inner) : inner_(inner) {}
    void InitComm(const ConnectionSettings &settings) override { inner_.InitComm(settings); }
    bool PortOpen() override { return inner_.PortOpen(); }
    void CloseComm() override { inner_.CloseComm(); }
    void Transmit(const Bytes &data) override { inner_.Transmit(data); }
    Bytes ReadData(std::int16_t numBytes) override { return inner_.ReadData(numBytes); }
    std::int32_t InputDataLen() override { return inner_.InputDataLen(); }
    void PurgeInComm() override { inner_.PurgeInComm(); }
    void PurgeOutComm() override { inner_.PurgeOutComm(); }
    bool CommIsBusy() override { return inner_.CommIsBusy(); }
    bool CTSHolding() override { return false; }

private:
    // Not owned: the TcpClient is declared before this wrapper in main, so it outlives it.
    Transport &inner_;
};

// Any message box is unexpected here: it is logged to stderr and answered Cancel at once, so no
// box can stall the measured wait.
class NoBoxes final : public Prompter
{
public:
    MessageAnswer show(const Message &message) override
    {
        std::fprintf(stderr, "unexpected box: %s\n", message.text.c_str());
        return MessageAnswer::Cancel;
    }
};

class NoEnd final : public ProgramControl
{
public:
    // Exits with status 1, so a run in which the link asks the program to end is reported as a
    // failure.
    void endNow() override { std::exit(1); }
};

class NoPointer final : public BusyPointer
{
public:
    void showHourglass() override {}
    void showArrow() override {}
    bool busy() const override { return false; }
    std::uint64_t spell() const override { return 0; }
};

class SerialChooser final : public CommModeChooser
{
public:
    // Keeps the link on the serial slot, where WithoutClearToSend sits.
    CommMode chooseCommMode() override { return CommMode::SerialOnly; }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTcpServer silentPrinter;
    // Port 0 lets the system pick a free port, read back by serverPort() below; no pending
    // connection is ever taken, so nothing is ever sent to the link.
    if (!silentPrinter.listen(QHostAddress(QHostAddress::LocalHost), 0)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1\n");
        return 1;
    }

    SteadyClock clock;
    QtEventPump pump;
    NoBoxes prompter;
    NoEnd program;
    NoPointer busy;
    SerialChooser chooser;
    TcpClient tcp(clock, pump, prompter);
    // The same TcpClient fills all three transport slots, once behind the wrapper.
    WithoutClearToSend serial(tcp);
    CommMode mode = CommMode::SerialOnly;
    ConnectionSettings settings;
    settings.sIPAddress = "127.0.0.1";
    settings.lTcpPort = silentPrinter.serverPort();
    PrinterLink link(mode, settings, LinkServices{clock, pump, prompter, program, chooser, busy},
                     LinkTransports{serial, tcp, tcp});
    // Opened before the clocks start, so connecting is not counted.
    link.OpenComm();

    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    link.WaitForPrinter();
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    // Example: 0.050 s CPU over 20.00 s wall prints 0.250 %.
    std::printf(
        "WaitForPrinter against a silent printer: wall %.2f s, CPU %.3f s = %.3f %% of wall (goal < 1 %%)\n",
        wall, cpu, 100.0 * cpu / wall);
    return 0;
}
