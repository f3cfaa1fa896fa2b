/*
 * Checks the envelope and passbook jobs by the exact bytes they write to a scripted serial link.
 * The envelope tests compare each model form with an expected stream and read the turned address
 * back out of its rows. The passbook tests cover the page, entries on the first and last lines,
 * and how the line box text is parsed, rounded and advanced, with the expected writes built by
 * entryWrites. Line numbers outside 16 bits make passbookEntry send nothing and return no next
 * box.
 */
#include "expected_stream.h"
#include "link/commands.h"
#include "shell/global_defs.h"
#include "slips/envelope.h"
#include "slips/passbook.h"
#include "support/link_rig.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace zel::slips {
namespace {

// Names the file in the report, because one test compares several files.
void expectWrites(const std::vector<Bytes> &writes, const char *file,
                  const sim::NotationVariables &values = {})
{
    const auto expected = test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR "/") + file, values);
    const auto result = test::compareWrites(expected, writes);
    EXPECT_TRUE(result) << file << ": " << result.report;
}

// Looks for the sequence anywhere inside a write, not only as a write of its own.
bool sendsEndOfSlip(const std::vector<Bytes> &writes)
{
    return std::any_of(writes.begin(), writes.end(),
                       [](const Bytes &write) { return write.find(hex("1B 63 30 01")) != Bytes::npos; });
}

struct EnvelopeCase
{
    const char *name;
    void (*setModel)(GlobalDefs &);
    const char *file;
    Bytes more; // blanks in front of the 19-character rows
    Bytes feed; // after rows 1 to 17
};

// Two model flags share the wide form with no extra blanks and a 00 feed; the other two share the
// narrow form with two blanks and a CR feed.
const EnvelopeCase envelopeCases[] = {
    {"L410", [](GlobalDefs &defs) { defs.bModelL410 = true; }, "envelope-wide.txt", "", hex("00")},
    {"K310", [](GlobalDefs &defs) { defs.bModelK310 = true; }, "envelope-wide.txt", "", hex("00")},
    {"K330", [](GlobalDefs &defs) { defs.bModelK330 = true; }, "envelope-narrow.txt", "  ", hex("0D")},
    {"RQ130", [](GlobalDefs &defs) { defs.bModelRQ130 = true; }, "envelope-narrow.txt", "  ", hex("0D")},
};

TEST(Envelope, SendsTheTurnedAddressBlockForEachModelForm)
{
    for (const EnvelopeCase &model : envelopeCases) {
        SCOPED_TRACE(model.name);
        zel::testing::LinkRig rig;
        GlobalDefs defs;
        model.setModel(defs);
        printEnvelope(rig.link, defs);
        expectWrites(rig.serial.writes, model.file, {{"MORE", model.more}, {"FEED", model.feed}});
        // The envelope is written without waiting on the printer, so the virtual clock does not
        // move.
        EXPECT_EQ(rig.clock.elapsed(), Milliseconds{0}) << "the envelope waits for nothing";
    }
}

// Turned and upside down, the rows read from the last one up spell the
// address: the third character of the groups the addressee, the second the
// street, the first the town.
TEST(Envelope, RowsReadUpwardsSpellTheAddress)
{
    zel::testing::LinkRig rig;
    GlobalDefs defs;
    defs.bModelL410 = true;
    printEnvelope(rig.link, defs);
    std::vector<Bytes> rows;
    // Address rows are the 19-byte writes that begin with a blank, and there must be 18 of them.
    for (const Bytes &write : rig.serial.writes)
        if (write.size() == 19 && write[0] == ' ')
            rows.push_back(write);
    ASSERT_EQ(rows.size(), 18u);
    std::array<std::string, 3> lines;
    for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        // Each row is five blanks, three address characters and eleven blanks, so only columns 5
        // to 7 carry text.
        EXPECT_EQ(row->substr(0, 5), "     ");
        EXPECT_EQ(row->substr(8), std::string(11, ' '));
        // Walking from the last row up, column c of each row adds one character to line c.
        for (std::size_t column = 0; column < 3; ++column)
            lines[column] += (*row)[5 + column];
    }
    // On an all-blank string find_last_not_of gives npos, and npos + 1 wraps to 0, so the text
    // becomes empty.
    auto withoutTrailingBlanks = [](std::string text) { return text.erase(text.find_last_not_of(' ') + 1); };
    EXPECT_EQ(withoutTrailingBlanks(lines[2]), "J0HN Q. CUSTOMER");
    EXPECT_EQ(withoutTrailingBlanks(lines[1]), "1234 ANYSTREET USA");
    EXPECT_EQ(withoutTrailingBlanks(lines[0]), "D0VER, DE. 19904");
}

TEST(Passbook, PageSendsItsLinesAndLeavesTheBoxAtSix)
{
    zel::testing::LinkRig rig;
    // The page returns "6", the text the box shows next.
    EXPECT_EQ(passbookPage(rig.link), "6");
    expectWrites(rig.serial.writes, "passbook-page.txt");
    EXPECT_FALSE(sendsEndOfSlip(rig.serial.writes)) << "the page is released with ESC q";
}

TEST(Passbook, EntriesOnTheFirstAndLastLinesSendTheirTexts)
{
    struct Case
    {
        const char *box;
        const char *file;
        const char *next;
    };
    const Case cases[] = {
        {"6", "passbook-entry-6.txt", " 7"},
        {"15", "passbook-entry-15.txt", " 6"},
        {" 15", "passbook-entry-15.txt", " 6"},
    };
    for (const Case &entry : cases) {
        SCOPED_TRACE(entry.box);
        zel::testing::LinkRig rig;
        EXPECT_EQ(passbookEntry(rig.link, entry.box), std::optional<std::string>(entry.next));
        expectWrites(rig.serial.writes, entry.file);
        EXPECT_FALSE(sendsEndOfSlip(rig.serial.writes));
    }
}

// The writes of a single entry that reaches `line` by line feeds, written out
// from the job's description: the start, line + 1 pairs of NAK 05 and LF
// (none for a negative line), NAK 05, the entry text if there is one, and
// the release.
std::vector<Bytes> entryWrites(int line, const char *text)
{
    // The four writes that begin every entry.
    std::vector<Bytes> writes = {hex("1B 66 00 05"), hex("1B 63 30 04"), hex("1B 61 00"), hex("1B 21 00")};
    for (int pair = 0; pair <= line; ++pair) {
        writes.push_back(hex("15 05"));
        writes.push_back(hex("0A"));
    }
    writes.push_back(hex("15 05"));
    if (text)
        writes.push_back(std::string(text) + "\n");
    writes.push_back(hex("1B 21 00"));
    writes.push_back(Bytes(9, '\n'));
    writes.push_back(hex("1B 71"));
    return writes;
}

struct BoxCase
{
    const char *box;
    int line;         // the line the feeds reach
    const char *text; // the entry printed, if any
    const char *next; // the box afterwards
};

const char *const line6 = "10/04/04  W/DL   $1000.07  $ 872.68  sac";
const char *const line8 = "10/11/04  W/DL   $1100.02  $ 974.98  atc";
const char *const line12 = "10/25/04 W/DL    $1000.00  $ 580.49  tav";

const BoxCase boxCases[] = {
    {"16", 6, line6, " 7"},
    {"99", 6, line6, " 7"},
    {"", 6, line6, " 7"},
    {"    ", 6, line6, " 7"},
    {"3", 3, nullptr, " 4"},
    {" 7.5", 8, line8, " 9"},
    {"6.5", 6, line6, " 7"},
    {"5.5", 6, line6, " 7"},
    {"7.51", 8, line8, " 9"},
    {"8.49", 8, line8, " 9"},
    {"15.5", 6, line6, " 7"}, // 16 after rounding, so line 6
    {"abc", 0, nullptr, " 1"},
    {"12abc", 12, line12, " 13"},
    {"0012", 12, line12, " 13"},
    {"+12", 12, line12, " 13"},
    {"1 5", 1, nullptr, " 2"}, // the number ends at the blank
    {"\t7", 0, nullptr, " 1"}, // only blanks are skipped
    {"0", 0, nullptr, " 1"},
    {"-1", -1, nullptr, " 0"},
    {"-5", -5, nullptr, "-4"},
    {"-6.5", -6, nullptr, "-5"},
    {"-32768", -32768, nullptr, "-32767"},
    {"32767", 6, line6, " 7"},
};

TEST(Passbook, BoxTextChoosesTheLineAndTheNextBoxText)
{
    for (const BoxCase &box : boxCases) {
        SCOPED_TRACE(std::string("box \"") + box.box + "\"");
        zel::testing::LinkRig rig;
        EXPECT_EQ(passbookEntry(rig.link, box.box), std::optional<std::string>(box.next));
        // The writes must equal entryWrites element by element.
        EXPECT_EQ(rig.serial.writes, entryWrites(box.line, box.text));
    }
}

TEST(Passbook, NumbersOutsideSixteenBitsSendNothing)
{
    // 32767.5 rounds to 32768, just past the 16-bit range, so it fails like the others.
    for (const char *box : {"32768", "-32769", "32767.5", "99999999999999999999999999", "-99999"}) {
        SCOPED_TRACE(box);
        zel::testing::LinkRig rig;
        EXPECT_EQ(passbookLineNumber(box), std::nullopt);
        EXPECT_EQ(passbookEntry(rig.link, box), std::nullopt);
        EXPECT_TRUE(rig.serial.writes.empty());
    }
    // -32768.5 lies halfway between -32769 and -32768, and half to even picks -32768.
    EXPECT_EQ(passbookLineNumber("-32768.5"), std::optional<std::int16_t>(-32768))
        << "half to even stays inside";
}

} // namespace
} // namespace zel::slips
