/*
 * Tests the cash-in ticket job, which writes a ticket through a LinkRig's recording transport
 * without waiting, by comparing its writes with the cash-in-ticket expected stream filled with the
 * date and the three typed boxes. Typed text must reach the printer in its code page, with '?' for
 * characters it lacks, and every print sends a whole ticket. The regional date and time are
 * checked by fixed forms for two locales and then across every locale Qt knows, where the third
 * write must hold no '?', no empty brackets, no stray separators and no Latin letter outside the
 * locale's own words.
 */
#include "expected_stream.h"
#include "link/codepage.h"
#include "shell/date_time_strings.h"
#include "slips/cash_in_ticket.h"
#include "stream_decoder.h"
#include "support/link_rig.h"

#include <QLocale>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>

namespace zel::slips {
namespace {

// Loads the expected ticket with DATETIME, TELLER, ACCOUNT and AMOUNT filled from `values`.
test::ExpectedStream expectedTicket(const sim::NotationVariables &values)
{
    return test::loadExpectedStream(ZEL_EXPECTED_DIR "/cash-in-ticket.txt", values);
}

void expectTicket(const std::vector<Bytes> &writes, const sim::NotationVariables &values)
{
    const auto result = test::compareWrites(expectedTicket(values), writes);
    EXPECT_TRUE(result) << result.report;
}

// Every ticket test passes this same string, so DATETIME is expected verbatim.
const QString dateTime = "12/17/26, 8:05:09 AM";

TEST(CashInTicket, EmptyBoxesPrintTheLabelsAlone)
{
    zel::testing::LinkRig rig;
    // Empty entries leave the three values blank after their labels.
    printCashInTicket(rig.link, {}, dateTime);
    expectTicket(rig.serial.writes,
                 {{"DATETIME", "12/17/26, 8:05:09 AM"}, {"TELLER", ""}, {"ACCOUNT", ""}, {"AMOUNT", ""}});
    // The ticket is written without any wait, so virtual time never moves.
    EXPECT_EQ(rig.clock.elapsed(), Milliseconds{0}) << "the ticket waits for nothing";
}

TEST(CashInTicket, TypedTextGoesOutInThePrintersCodePage)
{
    struct Case
    {
        const char *name;
        QString typed;
        Bytes sent;
    };
    const Case cases[] = {
        {"plain", "25.00", "25.00"},
        {"pound sign", QString::fromUtf8("£12"), hex("A3") + "12"},
        {"euro sign", QString::fromUtf8("€5"), hex("80") + "5"},
        {"accented letter", QString::fromUtf8("Müller"), "M" + hex("FC") + "ller"},
        {"outside the code page", QString::fromUtf8("中1"), "?1"},
        {"control characters", QString("1") + QChar(0x1B) + "@" + QChar(0x0A) + QChar(0x7F), "1?@??"},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.name);
        zel::testing::LinkRig rig;
        // The same text goes into every box, so the order of the entries does not matter here.
        printCashInTicket(rig.link, {entry.typed, entry.typed, entry.typed}, dateTime);
        expectTicket(rig.serial.writes, {{"DATETIME", "12/17/26, 8:05:09 AM"},
                                         {"TELLER", entry.sent},
                                         {"ACCOUNT", entry.sent},
                                         {"AMOUNT", entry.sent}});
    }
}

TEST(CashInTicket, ATicketWithAnAccentedLetterDecodes)
{
    zel::testing::LinkRig rig;
    // The é in the teller's name goes out as the byte E9, and the decoder must still read the
    // stream and find the line "TN - Ren" followed by that byte.
    printCashInTicket(rig.link, {QString::fromUtf8("René"), "0023456789", "100.00"}, dateTime);
    const test::DecodedStream decoded = test::decodeStream(rig.serial.written());
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const std::vector<test::PrintedLine> lines = decoded.lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const test::PrintedLine &line) {
        return line.text == "TN - Ren" + hex("E9");
    })) << decoded.listing();
}

TEST(CashInTicket, EachPrintSendsAWholeTicket)
{
    zel::testing::LinkRig rig;
    const CashInEntries entries{"7", "0023456789", "100.00"};
    printCashInTicket(rig.link, entries, dateTime);
    printCashInTicket(rig.link, entries, dateTime);
    test::ExpectedStream two = expectedTicket({{"DATETIME", "12/17/26, 8:05:09 AM"},
                                               {"TELLER", "7"},
                                               {"ACCOUNT", "0023456789"},
                                               {"AMOUNT", "100.00"}});
    // The ticket's blocks are copied before appending because inserting a vector's own range into
    // itself is not allowed; two tickets in a row must then match the writes.
    const std::vector<test::ExpectedBlock> one = two.blocks;
    two.blocks.insert(two.blocks.end(), one.begin(), one.end());
    const auto result = test::compareWrites(two, rig.serial.writes);
    EXPECT_TRUE(result) << result.report;
}

TEST(CashInTicket, DateAndTimeFollowTheRegionalFormsWithoutTimeZone)
{
    const LocalDateTime moment{2026, 12, 17, 8, 5, 9};
    // US form: short year, 12-hour clock, unpadded hour; the German form puts the day first and
    // pads the hour, so 8:05:09 AM becomes 08:05:09, and 23:59:59 becomes 11:59:59 PM in the US
    // form.
    EXPECT_EQ(regionalDateTime(moment, QLocale(QLocale::English, QLocale::UnitedStates)),
              "12/17/26, 8:05:09 AM");
    EXPECT_EQ(regionalDateTime(moment, QLocale(QLocale::German, QLocale::Germany)), "17.12.26, 08:05:09");
    EXPECT_EQ(regionalDateTime({2026, 3, 7, 23, 59, 59}, QLocale(QLocale::English, QLocale::UnitedStates)),
              "3/7/26, 11:59:59 PM");
}

TEST(CashInTicket, DateAndTimeOfAnyLocalePrintInTheCodePageWithAllTheirFields)
{
    const LocalDateTime moment{2026, 12, 17, 8, 5, 9};
    const struct
    {
        const char *locale;
        // Each field is searched for after the end of the one before, so the list fixes their
        // order as well as their presence.
        std::vector<std::string> fields; // in the order printed
    } cases[] = {
        // Eastern Arabic digits and right-to-left marks: Western digits, the locale's order.
        {"ar_EG", {"17", "12", "2026", "8", "05", "09", "AM"}},
        // Persian digits and a time zone in brackets.
        {"fa_IR", {"2026", "12", "17", "8", "05", "09"}},
        // Hours, minutes and seconds named in the locale's script.
        {"ja_JP", {"2026", "12", "17", "08", "05", "09"}},
        {"ko_KR", {"26", "12", "17", "08", "05", "09"}},
        // A year mark in Cyrillic: the month by the C locale's name.
        {"bg_BG", {"17", "Dec", "2026", "08", "05", "09"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.locale);
        const QString dateTime = regionalDateTime(moment, QLocale(c.locale));
        EXPECT_TRUE(fitsCodePage(dateTime)) << dateTime.toStdString();
        zel::testing::LinkRig rig;
        printCashInTicket(rig.link, {}, dateTime);
        ASSERT_GE(rig.serial.writes.size(), 3u);
        // The third write carries the date and time.
        const Bytes printed = rig.serial.writes[2];
        EXPECT_EQ(printed.find('?'), Bytes::npos) << printed;
        // "()" would be the brackets left behind by a removed time zone.
        EXPECT_EQ(printed.find("()"), Bytes::npos) << printed;
        std::size_t at = 0;
        for (const std::string &field : c.fields) {
            // Starting at `at` makes each field follow the previous one: for ko_KR "26" must come
            // before "12", then "17".
            at = printed.find(field, at);
            ASSERT_NE(at, Bytes::npos) << field << " in " << printed;
            at += field.size();
        }
    }
}

// The words a locale's date and time may spell: month names, the day
// periods and the quoted text of its formats, its own and the C locale's.
QStringList wordsOf(const QLocale &locale)
{
    QStringList words;
    // The C locale's words are added too, since a month may print by its C name as for bg_BG.
    for (const QLocale &source : {locale, QLocale::c()}) {
        words << source.amText() << source.pmText();
        for (int month = 1; month <= 12; ++month)
            for (const QLocale::FormatType type : {QLocale::LongFormat, QLocale::ShortFormat})
                words << source.monthName(month, type) << source.standaloneMonthName(month, type);
        for (const QString &format :
             {source.dateFormat(QLocale::ShortFormat), source.timeFormat(QLocale::LongFormat)}) {
            // Splitting on the apostrophe leaves the quoted text at odd indexes: "HH 'h' mm" gives
            // "HH ", "h", " mm", so index 1 is "h". A doubled apostrophe gives an empty piece,
            // which the caller skips.
            const QStringList pieces = format.split(u'\'');
            for (qsizetype quoted = 1; quoted < pieces.size(); quoted += 2)
                words << pieces[quoted];
        }
    }
    // Longest first, so "March" is removed whole before "Mar" could strip part of it and leave
    // "ch" behind.
    std::sort(words.begin(), words.end(),
              [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return words;
}

TEST(CashInTicket, EveryLocalePrintsItsDateAndTimeWholeAndClean)
{
    const LocalDateTime moment{2026, 3, 7, 23, 59, 59};
    // An opening bracket of any kind, optional blanks, then a closing one: "()", "[ ]", "{}".
    const QRegularExpression emptyBrackets(R"([(\[{]\s*[)\]}])");
    const QRegularExpression letter("[A-Za-z]");
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    // A floor on the locale count, so a short or empty list cannot pass the loop trivially.
    ASSERT_GT(locales.size(), 500);
    for (const QLocale &locale : locales) {
        const QString dateTime = regionalDateTime(moment, locale);
        SCOPED_TRACE(locale.name().toStdString() + ": " + dateTime.toStdString());
        zel::testing::LinkRig rig;
        printCashInTicket(rig.link, {}, dateTime);
        ASSERT_GE(rig.serial.writes.size(), 3u);
        EXPECT_EQ(rig.serial.writes[2].find('?'), Bytes::npos) << "a character the code page lacks";
        EXPECT_FALSE(emptyBrackets.match(dateTime).hasMatch()) << "brackets left where the zone stood";
        // A separator left where the zone stood: at either end, doubled, or after the comma.
        EXPECT_FALSE(dateTime.endsWith(u' ') || dateTime.endsWith(u',') || dateTime.startsWith(u' '));
        EXPECT_FALSE(dateTime.contains(QStringLiteral("  ")) || dateTime.contains(QStringLiteral(",,")) ||
                     dateTime.contains(QStringLiteral(", ,")));
        // Every Latin letter belongs to a word the locale spells; a format
        // letter Qt does not read would stand alone.
        QString rest = dateTime;
        for (const QString &word : wordsOf(locale))
            if (!word.isEmpty())
                rest.remove(word, Qt::CaseInsensitive);
        // A Latin letter that no locale word accounts for is a format letter printed as it stands.
        EXPECT_FALSE(letter.match(rest).hasMatch())
            << "a format letter printed as it stands: " << rest.toStdString();
    }
}

} // namespace
} // namespace zel::slips
