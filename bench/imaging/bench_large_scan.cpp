// Scans of one large check side through the scan window over Ethernet: a
// side of 8000 x 8000 pixels (a 64 MB transfer, converted but too large to
// show, then printed with Print Image), and sides of 8192 x 4096 and
// 4096 x 4096 that the window shows. For each: the longest gap of a 10 ms
// timer while the scan (and the print) runs (the window stays live when it
// is short) and the peak resident memory the scan adds, over the scan's
// bytes.
//
// Each side runs in a process of its own; its printer is a child process
// that builds the scan file and pushes it to the image server, so its copy
// of the image never counts in the window's memory. Run it in a release
// build: bench_large_scan
#include "imaging/ui/fserver.h"
#include "link/printer_link.h"
#include "support/fake_transport.h"
#include "support/real_time_services.h"
#include "tiff_builder.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

struct Side
{
    std::uint32_t width;
    std::uint32_t length;
    bool print; // Print Image after the scan
};

// A figure of /proc/self/status in kB.
long statusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Starts the peak resident size anew from the present size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void sendAll(int fd, const std::string &data)
{
    for (std::size_t sent = 0; sent < data.size();) {
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            _exit(3);
        sent += std::size_t(n);
    }
}

// The printer: waits for the image server's port on `portPipe`, then sends
// the 14-byte header and the scan file and closes.
[[noreturn]] void runPrinter(int portPipe, const std::string &scanFile)
{
    std::uint16_t port = 0;
    if (::read(portPipe, &port, sizeof port) != sizeof port)
        _exit(1);
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
        _exit(2);
    sendAll(fd, std::string(14, '\0') + scanFile);
    ::close(fd);
    _exit(0);
}

std::string scanFileOfOneSide(const Side &side)
{
    std::string pixels(std::size_t(side.width) * side.length, '\0');
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = char(i * 31 + (i >> 13));
    return zel::imaging::testing::TiffBuilder()
        .page({side.width, side.length, std::move(pixels), std::string("A021000021A 12345678C 0101"), {}})
        .build();
}

// The longest time without a tick of a 10 ms timer while `work` runs, from
// its start to its end.
Clock::duration longestTimerGap(const std::function<void()> &work)
{
    Clock::time_point lastTick = Clock::now();
    Clock::duration longestGap{};
    QTimer ticker;
    ticker.setInterval(10);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    ticker.start();
    work();
    ticker.stop();
    return std::max(longestGap, Clock::now() - lastTick);
}

int benchSide(int argc, char *argv[], const Side &side)
{
    int portPipe[2];
    if (::pipe(portPipe) != 0)
        return 1;
    std::uint64_t scanBytes = 0;
    {
        // The size only: the child builds its own copy.
        const std::string file = scanFileOfOneSide(side);
        scanBytes = file.size();
    }
    const pid_t printer = ::fork();
    if (printer == 0) {
        ::close(portPipe[1]);
        runPrinter(portPipe[0], scanFileOfOneSide(side));
    }
    ::close(portPipe[0]);
    ::malloc_trim(0);

    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("bench_large_scan." + std::to_string(::getpid()));

    zel::testing::RealTimeServices services;
    zel::CommMode mode = zel::CommMode::Ethernet;
    zel::ConnectionSettings settings;
    zel::testing::FakeTransport serial, tcp, usb;
    tcp.answer(zel::hex("1D B8 01 01 01"), zel::hex("00 00 00 00 00"));
    zel::PrinterLink link{mode, settings, services.services(), zel::LinkTransports{serial, tcp, usb}};
    zel::imaging::FServerContext context{link, services.prompter, zel::imaging::ImageFolder(folder / "data"),
                                         folder / "program"};
    context.imageLimits.port = 0;
    context.timings.pauseMs = 1;
    auto *window = new zel::imaging::fServer(context);
    window->show();
    // The printer connects once the scan has started its image server.
    tcp.beforeTransmit = [&](const zel::Bytes &data) {
        if (data == zel::hex("1D B8 01 01 01")) {
            const std::uint16_t port = window->imageServer().port();
            if (::write(portPipe[1], &port, sizeof port) != sizeof port)
                std::exit(1);
        }
    };
    app.processEvents();

    const long startUpKb = statusKb("VmRSS:");
    resetPeak();
    Clock::duration scanTime{};
    const Clock::duration scanGap = longestTimerGap([&] {
        const Clock::time_point start = Clock::now();
        window->scanAndDisplay();
        scanTime = Clock::now() - start;
        // The picture's first paints count too.
        QEventLoop settle;
        QTimer::singleShot(300, &settle, &QEventLoop::quit);
        settle.exec();
    });
    const long peakKb = statusKb("VmHWM:");
    Clock::duration printTime{};
    Clock::duration printGap{};
    if (side.print) {
        printGap = longestTimerGap([&] {
            const Clock::time_point start = Clock::now();
            window->findChild<QPushButton *>("cmdPrintScan")->click();
            printTime = Clock::now() - start;
        });
    }

    int status = 0;
    ::waitpid(printer, &status, 0);
    QStringList lines;
    const auto *list = window->findChild<QListWidget *>("lstEvents");
    for (int i = 0; list && i < list->count(); ++i)
        lines << list->item(i)->text();
    const auto *box = window->findChild<QLabel *>("Image1");
    const QSize shown = box ? box->pixmap().size() : QSize();
    delete window;
    std::filesystem::remove_all(folder);

    auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    std::printf("one check side of %u x %u pixels, a scan of %llu bytes over the image server\n", side.width,
                side.length, static_cast<unsigned long long>(scanBytes));
    std::printf("  status list:              %s\n", lines.join(" | ").toStdString().c_str());
    std::printf("  picture shown:            %d x %d\n", shown.width(), shown.height());
    std::printf("  scan time:                %8.0f ms\n", ms(scanTime));
    std::printf("  longest 10 ms timer gap:  %8.0f ms   (goal: at most 200 ms)\n", ms(scanGap));
    std::printf("  resident at start-up:     %8.1f MB\n", startUpKb / 1024.0);
    std::printf("  peak resident:            %8.1f MB\n", peakKb / 1024.0);
    std::printf("  (peak - start-up) / scan: %8.2f      (goal: at most 2.5)\n",
                double(peakKb - startUpKb) * 1024.0 / double(scanBytes));
    if (side.print) {
        std::printf("  Print Image: %zu bytes in %zu writes, %.0f ms\n", tcp.written().size(),
                    tcp.writes.size(), ms(printTime));
        std::printf("  longest 10 ms timer gap while printing: %.0f ms   (goal: at most 200 ms)\n",
                    ms(printGap));
    }
    std::fflush(stdout);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Each side in a process of its own, so one's memory does not count in the next.
    const Side sides[] = {{8000, 8000, true}, {8192, 4096, false}, {4096, 4096, false}};
    int failures = 0;
    for (const Side &side : sides) {
        const pid_t child = ::fork();
        if (child == 0)
            _exit(benchSide(argc, argv, side));
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}
