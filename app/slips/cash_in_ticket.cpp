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

// The locale's long time format without its time-zone field ("t", and the
// brackets some locales put around it), which the printed time does not
// carry; quoted text stays.
QString longTimeFormatWithoutZone(const QLocale &locale)
{
    const QString format = locale.timeFormat(QLocale::LongFormat);
    QString kept;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't') {
            kept += c;
            continue;
        }
        while (i + 1 < format.size() && format[i + 1] == u't')
            ++i;
        if (kept.endsWith(u'(') && i + 1 < format.size() && format[i + 1] == u')') {
            kept.chop(1);
            ++i;
        }
    }
    return kept.simplified();
}

// The invisible marks (such as the right-to-left mark) that some locales put
// between the fields.
QString withoutFormatMarks(QString text)
{
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
    return text;
}

// A date or time in the first form whose characters the printer's code page
// carries: the locale's own; the locale's layout with Western digits and the
// C locale's names; the C locale's own layout. Never a '?' on the paper.
template <typename Value>
QString inCodePage(const Value &value, const QLocale &locale, const QString &format, const QString &cFormat)
{
    const QString own = locale.toString(value, format);
    if (fitsCodePage(own))
        return own;
    const QString western = withoutFormatMarks(QLocale::c().toString(value, format));
    if (fitsCodePage(western))
        return western;
    return QLocale::c().toString(value, cFormat);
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
    const QLocale c = QLocale::c();
    return inCodePage(date, locale, locale.dateFormat(QLocale::ShortFormat),
                      c.dateFormat(QLocale::ShortFormat)) +
           ", " + inCodePage(time, locale, longTimeFormatWithoutZone(locale), longTimeFormatWithoutZone(c));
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
