// The cash-in ticket: teller, account and amount as the operator typed them,
// with the date and time, printed on a document in the slip station.
#pragma once

#include <QString>

class QLocale;

namespace zel {
class PrinterLink;
struct LocalDateTime;
} // namespace zel

namespace zel::slips {

// What the operator typed, neither checked nor reformatted.
struct CashInEntries
{
    QString teller;
    QString account;
    QString amount;
};

// `now` as the regional settings write it: the short date, ", ", the long
// time without a time zone name (nor the blanks, comma or brackets that set
// it apart), a day period Qt does not read ("B") taken as AM/PM. A date or time whose characters the
// printer's code page cannot carry takes the same fields with Western digits
// and the C locale's names, or else the C locale's form.
QString regionalDateTime(const LocalDateTime &now, const QLocale &locale);

// Sends the ticket, one transmit per item; waits for nothing. The typed
// texts go out in the printer's code page, one byte a character; a control
// character would act as a command, so it is sent as "?".
void printCashInTicket(PrinterLink &link, const CashInEntries &entries, const QString &dateTime);

} // namespace zel::slips
