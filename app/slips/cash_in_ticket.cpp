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

// The end of the run of equal letters that starts at `i` (one field).
qsizetype endOfRun(const QString &format, qsizetype i)
{
    qsizetype end = i + 1;
    while (end < format.size() && format[end] == format[i])
        ++end;
    return end;
}

// Blanks and commas set a field apart from the next.
bool setsFieldApart(QChar c)
{
    return c == u' ' || c == u',';
}

bool opensBracket(QChar c)
{
    return c == u'(' || c == u'[';
}

bool closesBracket(QChar c)
{
    return c == u')' || c == u']';
}

// The format without its time-zone field ("t"), which the printed time does
// not carry, nor the blanks, comma or brackets that set it apart ("HH:mm:ss
// (t)", "h:mm:ss AP, t", "t HH:mm:ss"); quoted text stays.
QString withoutZone(const QString &format)
{
    QString kept = format;
    bool quoted = false;
    for (qsizetype i = 0; i < kept.size(); ++i) {
        if (kept[i] == u'\'')
            quoted = !quoted;
        if (quoted || kept[i] != u't')
            continue;
        qsizetype from = i;
        int brackets = 0;
        while (from > 0 && (setsFieldApart(kept[from - 1]) || opensBracket(kept[from - 1]))) {
            brackets += opensBracket(kept[from - 1]) ? 1 : 0;
            --from;
        }
        qsizetype to = endOfRun(kept, i);
        while (to < kept.size() && (setsFieldApart(kept[to]) || (brackets > 0 && closesBracket(kept[to])))) {
            brackets -= closesBracket(kept[to]) ? 1 : 0;
            ++to;
        }
        // Between two fields, one blank still parts them.
        const bool between = from > 0 && to < kept.size();
        const bool blank = kept.sliced(from, to - from).contains(u' ');
        kept.replace(from, to - from, between && blank ? QStringLiteral(" ") : QString());
        i = from - 1;
    }
    return kept;
}

// Some locales give the day period as "B", a letter Qt does not read and
// would print as it stands ("Bh:mm:ss"); Qt's own "AP" takes its place.
QString withQtDayPeriod(const QString &format)
{
    QString read;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] == u'\'')
            quoted = !quoted;
        if (quoted || format[i] != u'B') {
            read += format[i];
            continue;
        }
        read += QStringLiteral("AP");
        i = endOfRun(format, i) - 1;
    }
    return read;
}

// The locale's long time format as the ticket prints it.
QString longTimeFormat(const QLocale &locale)
{
    return withQtDayPeriod(withoutZone(locale.timeFormat(QLocale::LongFormat)));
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
           ", " + inCodePage(time, locale, longTimeFormat(locale), longTimeFormat(c));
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
