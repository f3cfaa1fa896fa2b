// CPU time the program spends in the 2 s after its serial device hangs up:
// the serial port open on a pseudo-terminal whose printer end then closes,
// with the program idle in its event loop. Goal: under 1 % of the wall time.
#include "link/serial_transport.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int printerEnd = posix_openpt(O_RDWR | O_NOCTTY);
    if (printerEnd < 0 || grantpt(printerEnd) != 0 || unlockpt(printerEnd) != 0) {
        std::fprintf(stderr, "cannot make a pseudo-terminal\n");
        return 1;
    }
    qputenv("ZELDEMO_COM1", ptsname(printerEnd));

    zel::SerialTransport serial;
    zel::ConnectionSettings settings;
    settings.lCommPort = 1;
    serial.InitComm(settings);
    close(printerEnd);

    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    QTimer::singleShot(2000, Qt::PreciseTimer, &app, &QCoreApplication::quit);
    app.exec();
    const double cpu = cpuSeconds() - cpuStart;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    std::printf(
        "Serial device hung up, the 2 s after: wall %.2f s, CPU %.3f s = %.3f %% of wall (goal < 1 %%); "
        "port %s\n",
        wall, cpu, 100.0 * cpu / wall, serial.PortOpen() ? "still open" : "closed");
    return 0;
}
