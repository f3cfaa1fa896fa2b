#include "cash_in_ticket.h"

#include "link/codepage.h"
#include "link/commands.h"
#include "link/printer_link.h"
#include "shell/date_time_strings.h"

#include <QDateTime>
#include <QLocale>

namespace zel::slips {
namespace {

constexpr int feedsBeforeTicket = 6;

// The locale's long time format without its time-zone fields ("t"), which
// the printed time does not carry; quoted text stays.
QString longTimeFormatWithoutZone(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            kept += c;
    }
    return kept.trimmed();
}

Bytes printerText(const QString &text)
{
    Bytes data = bytesFromText(text);
    for (char &c : data)
        c = withoutControl(c);
    return data;
}

} // namespace

QString regionalDateTime(const LocalDateTime &now, const QLocale &locale)
{
    const QDate date(now.year, now.month, now.day);
    const QTime time(now.hour, now.minute, now.second);
    return locale.toString(date, QLocale::ShortFormat) + ", " +
           locale.toString(time, longTimeFormatWithoutZone(locale));
}

void printCashInTicket(PrinterLink &link, const CashInEntries &entries, const QString &dateTime)
{
    const Bytes lf = cmd::lineFeed();
    link.Transmit(cmd::selectStation(StationSelect::Slip));
    link.Transmit(Bytes(feedsBeforeTicket, '\n'));
    link.Transmit(printerText(dateTime) + lf + lf);
    link.Transmit("TN - " + printerText(entries.teller) + lf + lf);
    link.Transmit("AN - " + printerText(entries.account) + lf + lf + lf);
    link.Transmit(cmd::printMode(PrintMode::DoubleWide) + "         $" + printerText(entries.amount) + lf +
                  lf);
    link.Transmit(cmd::printMode(PrintMode::Normal) + cmd::clampRelease());
    link.Transmit(cmd::selectStation(StationSelect::EndSlip));
}

} // namespace zel::slips
