#include "micr_read.h"

#include "clamp_delay.h"
#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "link/timer_waits.h"
#include "micr_line.h"
#include "micr_status.h"
#include "shell/global_defs.h"

#include <optional>

namespace zel::slips {
namespace {

constexpr int timerRestIntervalMs = 1000;
constexpr int endorsementIndent = 31;
constexpr int lineFeedsAfterLine = 10;
constexpr int linesFedBeforeCut = 7;

// One byte from the link, none when the transport gave nothing.
std::optional<char> readOneByte(PrinterLink &link)
{
    const Bytes data = link.ReadData(1);
    if (data.empty())
        return std::nullopt;
    return data.front();
}

// The characters up to and including CR, mapped and without control bytes;
// shorter, without CR, when Timer1 runs out first.
Bytes readLine(PrinterLink &link)
{
    OneShotTimer &timer = link.Timer1();
    timer.setInterval(micrLineWaitMs);
    timer.setEnabled(true);
    Bytes line;
    while (timer.Enabled()) {
        link.letEventsRun();
        const std::optional<char> received = link.InputDataLen() != 0 ? readOneByte(link) : std::nullopt;
        if (!received) {
            link.waitStep();
            continue;
        }
        if (*received == micrLineEnd) {
            line += micrLineEnd;
            timer.setEnabled(false);
            break;
        }
        line += withoutControl(mapMicrSymbol(*received));
    }
    timer.setEnabled(false);
    timer.setInterval(timerRestIntervalMs);
    return line;
}

void printLine(PrinterLink &link, const Bytes &line)
{
    const PreparedStrings &strings = preparedStrings();
    link.Transmit(" MICR Data:  " + cmd::lineFeed() + cmd::lineFeed());
    link.Transmit(line + Bytes(lineFeedsAfterLine, '\n'));
    link.Transmit(strings.sFeedLines + byte(linesFedBeforeCut) + strings.sCut);
}

} // namespace

Message micrIncompleteMessage()
{
    return {"MICR data read may be incomplete", "MICR Read Warning", MessageIcon::Information,
            MessageButtons::Ok};
}

void readMicr(MicrReadServices services, bool bEndorse, bool bEject, int ImageDisp)
{
    PrinterLink &link = services.link;
    link.PurgeInComm();
    link.Transmit(clampDelayCommand(services.defs.iClampDelay));
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(cmd::micrRead());

    std::optional<char> status;
    if (waitForReply(link, micrStatusWaitMs))
        status = readOneByte(link);
    if (!status) {
        link.Transmit(cmd::slipEnd());
        return;
    }
    if (const auto message = micrStatusMessage(static_cast<std::uint8_t>(*status)))
        services.prompter.show(*message);

    const Bytes line = readLine(link);
    if (line.empty() || line.back() != micrLineEnd)
        services.prompter.show(micrIncompleteMessage());
    if (bEndorse)
        MICRendorse(link);
    if (bEject)
        link.PurgeInComm();
    link.Transmit(cmd::selectStation(StationSelect::EndSlip));
    printLine(link, line);
    if (ImageDisp == 0)
        services.display.showMicrLine(withoutLineEnd(line));
    services.defs.sMicrLine = line;
}

void MICRendorse(PrinterLink &link)
{
    const Bytes indent(endorsementIndent, ' ');
    const Bytes lf = cmd::lineFeed();
    link.Transmit(lf + lf + cmd::feedDots(0x0E));
    link.Transmit(indent + "* * * Endorsement line 1 * * *" + lf + lf + cmd::feedDots(0x04));
    link.Transmit(indent + "FOR DEPOSIT ONLY" + lf);
    link.Transmit(indent + "Zel" + lf);
    link.Transmit(indent + "Zel Bank" + lf);
    link.Transmit(indent + "Account #       994009876543210" + lf);
}

} // namespace zel::slips
