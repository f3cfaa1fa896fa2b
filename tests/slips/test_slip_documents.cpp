// The slip documents of the slip/MICR tab, sent through the link to a
// recording transport and compared write by write with streams written by
// hand; checks of the columns and words the long texts must line up to.
#include "expected_stream.h"
#include "shell/global_defs.h"
#include "slips/slip_documents.h"
#include "stream_decoder.h"
#include "support/link_rig.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace zel::slips {
namespace {

using Document = void (*)(const SlipDocumentServices &);

// Fixed clock reading handed to each document. The DATE "03-07-2026" and TIME "14:05:09" values
// below come from it.
const LocalDateTime jobMoment{2026, 3, 7, 14, 5, 9};
// Copied into defs.sDate. Only the deposit slip is expected to print it, as SDATE.
const char *const startUpDate = "01-02-2026";

struct DocumentRig
{
    DocumentRig()
    {
        defs.sDate = startUpDate;
        // The clamped slips send a fixed 5 whatever the operator chose.
        defs.iClampDelay = 20;
    }
    void run(Document body)
    {
        // Builds the services from the link, the defs and a clock that always returns jobMoment.
        body({rig.link, defs, [] { return jobMoment; }});
    }

    zel::testing::LinkRig rig;
    GlobalDefs defs;
};

struct DocumentCase
{
    const char *name;
    Document body;
    const char *file;
    bool GlobalDefs::*edition; // an edition flag set for the case, or none
    // Variables of the expected stream, in the notation.
    std::vector<std::pair<std::string, std::string>> variables;
};

// Lets gtest print a case by its name in failure messages instead of dumping the struct's bytes.
void PrintTo(const DocumentCase &document, std::ostream *out)
{
    *out << document.name;
}

// Values in the stream notation, so strings keep their quotes. The test turns them into bytes with
// sim::parseBytes.
const std::pair<std::string, std::string> date{"DATE", "\"03-07-2026\""};
const std::pair<std::string, std::string> time{"TIME", "\"14:05:09\""};
// The maker's line ends with two line feeds and the partner's line with one. Both are indented by
// 33 spaces.
const std::pair<std::string, std::string> makerFrankLine{"NAME_LINE", R"(" "*33 "Zel" LF LF)"};
const std::pair<std::string, std::string> partnerFrankLine{"NAME_LINE", R"(" "*33 "Morvan-Delkart" LF)"};

// Editions share one expected file per document and differ only in their variables. RQ110, RQ130
// and RQ140 print the partner's name, RQ120 keeps the maker's, and a null edition sets no flag.
// The padding of the name changes with its length, for example 19 spaces before "Zel" but 15
// before "Morvan-Delkart" on the 42-column slip.
const DocumentCase documentCases[] = {
    {"FrankCheck", chkFrank, "frank-check.txt", nullptr, {makerFrankLine}},
    {"FrankCheckRQ110", chkFrank, "frank-check.txt", &GlobalDefs::bModelRQ110, {partnerFrankLine}},
    {"FrankCheckRQ130", chkFrank, "frank-check.txt", &GlobalDefs::bModelRQ130, {partnerFrankLine}},
    {"FrankCheckRQ140", chkFrank, "frank-check.txt", &GlobalDefs::bModelRQ140, {partnerFrankLine}},
    // RQ120 is no partner of the slip documents.
    {"FrankCheckRQ120", chkFrank, "frank-check.txt", &GlobalDefs::bModelRQ120, {makerFrankLine}},
    {"DepositSlip", chkDeposit, "deposit-slip.txt", nullptr, {{"SDATE", "\"01-02-2026\""}}},
    {"HorizontalDepositSlip", chkDepositHoriz, "horizontal-deposit-slip.txt", nullptr, {}},
    {"PersonalCheck", PersCheck, "personal-check.txt", nullptr, {date}},
    {"Column42", column42, "column-42.txt", nullptr, {{"NAME", R"(" "*19 "Zel")"}, date, time}},
    {"Column42RQ110",
     column42,
     "column-42.txt",
     &GlobalDefs::bModelRQ110,
     {{"NAME", R"(" "*15 "Morvan-Delkart")"}, date, time}},
    {"Column42RQ120",
     column42,
     "column-42.txt",
     &GlobalDefs::bModelRQ120,
     {{"NAME", R"(" "*19 "Zel")"}, date, time}},
    {"Column80", longInsForm, "column-80.txt", nullptr, {{"NAME", R"(" "*16 "Zel")"}, date, time}},
    {"Column80RQ140",
     longInsForm,
     "column-80.txt",
     &GlobalDefs::bModelRQ140,
     {{"NAME", R"(" "*11 "Morvan-Delkart")"}, date, time}},
    {"CheckFlip", chekflip, "check-flip.txt", nullptr, {}},
    {"TurnedCheck", MICRCheck, "turned-check.txt", nullptr, {}},
};

class SlipDocument : public ::testing::TestWithParam<DocumentCase>
{
};

TEST_P(SlipDocument, SendsItsStreamAndReadsNothing)
{
    const DocumentCase &document = GetParam();
    DocumentRig docs;
    // Sets the case's edition flag through the pointer to member before the document runs.
    if (document.edition)
        docs.defs.*document.edition = true;
    docs.run(document.body);

    sim::NotationVariables variables;
    // Each notation is parsed into bytes once per case, keyed by its variable name.
    for (const auto &[name, notation] : document.variables)
        variables[name] = sim::parseBytes(notation);
    const auto expected =
        test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR "/") + document.file, variables);
    const auto result = test::compareWrites(expected, docs.rig.serial.writes);
    EXPECT_TRUE(result) << result.report;

    // The documents only write: no purge, no read, so nothing waiting is lost.
    EXPECT_EQ(docs.rig.serial.callCount("PurgeInComm"), 0);
    EXPECT_EQ(docs.rig.serial.callCount("ReadData"), 0);
    // Decodes the whole written byte stream. Beyond matching the expected writes, the stream must
    // also decode without error.
    const test::DecodedStream decoded = test::decodeStream(docs.rig.serial.written());
    EXPECT_TRUE(decoded.ok()) << decoded.error;
}

// The case names become the test names. gtest accepts only letters, digits and underscores there,
// and each name must be unique.
INSTANTIATE_TEST_SUITE_P(Documents, SlipDocument, ::testing::ValuesIn(documentCases),
                         [](const ::testing::TestParamInfo<DocumentCase> &info) { return info.param.name; });

// The writes without their trailing line feeds.
std::vector<std::string> linesOf(const std::vector<Bytes> &writes)
{
    // Takes one string per write, stripping every trailing '\n' from a copy, so the index of a
    // line equals the index of its write. A write made only of line feeds becomes an empty string.
    std::vector<std::string> lines;
    for (Bytes write : writes) {
        while (!write.empty() && write.back() == '\n')
            write.pop_back();
        lines.push_back(write);
    }
    return lines;
}

TEST(SlipDocumentTexts, EightyColumnLinesEndTheirLabelsInColumn58AndTheirAmountsIn80)
{
    DocumentRig docs;
    docs.run(longInsForm);
    const std::vector<std::string> lines = linesOf(docs.rig.serial.writes);
    // Writes 8 to 15: the item, total and change lines in the small font.
    ASSERT_GE(lines.size(), 19u);
    // Indices 7 to 14, the eighth to fifteenth writes. The amount starts after the last space. The
    // label ends just after the last non-space before that space, so a label ending in column 58
    // gives 58.
    for (std::size_t row = 7; row < 15; ++row) {
        SCOPED_TRACE(lines[row]);
        const std::string &line = lines[row];
        ASSERT_EQ(line.size(), 80u);
        const std::size_t amountStart = line.find_last_of(' ') + 1;
        const std::size_t labelEnd = line.find_last_not_of(' ', amountStart - 1) + 1;
        EXPECT_EQ(labelEnd, 58u);
    }
    // Two writes of 40 make one ruler that counts 80 columns, the bars under
    // every tenth.
    const std::string ruler = lines[15] + lines[16];
    const std::string bars = lines[17] + lines[18];
    ASSERT_EQ(ruler.size(), 80u);
    ASSERT_EQ(bars.size(), 80u);
    for (std::size_t column = 1; column <= 80; ++column) {
        EXPECT_EQ(ruler[column - 1], static_cast<char>('0' + column % 10)) << column;
        EXPECT_EQ(bars[column - 1], column % 10 == 0 ? '|' : ' ') << column;
    }
}

TEST(SlipDocumentTexts, FortyTwoColumnTotalsAlignAndTheRulerCountsFortyTwo)
{
    DocumentRig docs;
    docs.run(column42);
    // The total lines are the writes starting with this byte prefix. The prefix is cut off before
    // measuring.
    const Bytes prefix = hex("1B 14 19");
    std::vector<std::string> totals;
    for (const std::string &line : linesOf(docs.rig.serial.writes))
        if (line.starts_with(prefix))
            totals.push_back(line.substr(prefix.size()));
    ASSERT_EQ(totals.size(), 5u);
    for (const std::string &line : totals) {
        SCOPED_TRACE(line);
        // Equal lengths mean the amounts end in one column. The label end is measured the same way
        // as on the 80-column form and must be 18.
        EXPECT_EQ(line.size(), totals.front().size()) << "amounts right-aligned";
        const std::size_t labelEnd = line.find_last_not_of(' ', line.find_last_of(' ')) + 1;
        EXPECT_EQ(labelEnd, 18u) << "labels end in one column";
    }

    // The ruler and bar lines sit after a 23-space indent, and each appears twice, once per copy.
    const std::string indent(23, ' ');
    std::vector<std::string> rulers;
    std::vector<std::string> bars;
    for (const std::string &line : linesOf(docs.rig.serial.writes)) {
        if (line.starts_with(indent + "1234"))
            rulers.push_back(line.substr(indent.size()));
        if (line.starts_with(indent + "|"))
            bars.push_back(line.substr(indent.size()));
    }
    ASSERT_EQ(rulers.size(), 2u);
    ASSERT_EQ(bars.size(), 2u);
    for (std::size_t copy = 0; copy < 2; ++copy) {
        ASSERT_EQ(rulers[copy].size(), 42u);
        for (std::size_t column = 1; column <= 42; ++column)
            EXPECT_EQ(rulers[copy][column - 1], static_cast<char>('0' + column % 10)) << column;
        // In each 40-character bar line, columns 1, 10, 20, 30 and 40 hold a '|' and every other
        // column holds a space.
        for (std::size_t column = 1; column <= bars[copy].size(); ++column) {
            const bool barColumn = column == 1 || column % 10 == 0;
            EXPECT_EQ(bars[copy][column - 1], barColumn ? '|' : ' ') << column;
        }
        EXPECT_EQ(bars[copy].size(), 40u);
    }
}

TEST(SlipDocumentTexts, TheTurnedCheckSpellsItsFieldsDownTheColumns)
{
    DocumentRig docs;
    docs.run(MICRCheck);
    std::vector<std::string> lines = linesOf(docs.rig.serial.writes);
    // The 30 printed lines follow the two lone line feeds.
    ASSERT_GE(lines.size(), 36u);
    // Keeps writes 7 to 36, the 30 lines that make up the check.
    lines = std::vector<std::string>(lines.begin() + 6, lines.begin() + 36);
    // The check is printed upside down: read from the last line to the first.
    auto column = [&lines](std::size_t number) {
        std::string text;
        for (auto line = lines.rbegin(); line != lines.rend(); ++line)
            text += line->size() >= number ? (*line)[number - 1] : ' ';
        return text;
    };
    EXPECT_EQ(column(8), "TWELVE AND  67/100            ");
    EXPECT_EQ(column(10), "   YOUR NAME HERE       *12.67");
    EXPECT_EQ(column(15), "                  09/15/99    ");
}

TEST(SlipDocumentTimes, DateAndTimeAreTakenOnceWhenTheirLineIsSent)
{
    struct Dated
    {
        const char *name;
        Document body;
        std::size_t writesBefore; // writes sent before the dated line
        const char *line;         // the dated line as printed, without line feeds
    };
    const Dated dated[] = {
        {"PersCheck", PersCheck, 2, "                                                03-07-2026"},
        {"column42", column42, 5, "                              Store # 173  03-07-2026  23:59:59"},
        {"longInsForm", longInsForm, 5, "                Store # 173  03-07-2026  23:59:59"},
    };
    for (const Dated &document : dated) {
        SCOPED_TRACE(document.name);
        DocumentRig docs;
        // Midnight passes between two readings: a line must not mix them.
        const LocalDateTime readings[] = {{2026, 3, 7, 23, 59, 59}, {2026, 3, 8, 0, 0, 0}};
        std::vector<std::size_t> writesAtReading;
        // Records the number of writes already sent at each reading. The first reading returns
        // 23:59:59 and every later reading returns the next day's 00:00:00. Exactly one reading is
        // expected, taken after writesBefore writes, and the line at that index must show only the
        // first reading.
        document.body({docs.rig.link, docs.defs, [&] {
                           const std::size_t reading = writesAtReading.size();
                           writesAtReading.push_back(docs.rig.serial.writes.size());
                           return readings[reading < 2 ? reading : 1];
                       }});
        EXPECT_EQ(writesAtReading, std::vector<std::size_t>{document.writesBefore});
        const std::vector<std::string> lines = linesOf(docs.rig.serial.writes);
        ASSERT_GT(lines.size(), document.writesBefore);
        EXPECT_EQ(lines[document.writesBefore], document.line);
    }
}

TEST(SlipDocumentTimes, TheDepositSlipPrintsTheStartUpDateNotTheClock)
{
    DocumentRig docs;
    bool clockRead = false;
    // The clock sets a flag if it is ever read. The deposit slip must not read it.
    chkDeposit({docs.rig.link, docs.defs, [&] {
                    clockRead = true;
                    return jobMoment;
                }});
    EXPECT_FALSE(clockRead);
    ASSERT_GE(docs.rig.serial.writes.size(), 6u);
    // The sixth write must contain the start-up date from defs.
    EXPECT_NE(docs.rig.serial.writes[5].find(startUpDate), Bytes::npos);
}

} // namespace
} // namespace zel::slips
