// Expected streams written by hand: the notation and the comparison with the
// writes or the stream a job sent.
#include "expected_stream.h"

#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>

namespace zel::test {
namespace {

// Shorthand for turning byte notation into Bytes.
Bytes b(std::string_view notation)
{
    return sim::parseBytes(notation);
}

const char *const receiptEnd = R"(
# The end of a receipt: a feed and the end-of-receipt byte.
W 1B 61 31 1B 21 10 "Thank you" 0A     # one write
W ESC d 0A
+ EM                                   # same write as the line above
S 1B 40
S "tail" LF
)";

TEST(ExpectedStream, ReadsWritesContinuationsAndStretches)
{
    // The last argument is the name used in every source location.
    const ExpectedStream expected = parseExpectedStream(receiptEnd, {}, {}, "end.txt");
    ASSERT_EQ(expected.blocks.size(), 3u);
    EXPECT_EQ(expected.blocks[0].kind, ExpectedBlock::Kind::Write);
    EXPECT_EQ(expected.blocks[0].bytes, b("1B 61 31 1B 21 10") + "Thank you" + b("0A"));
    EXPECT_EQ(expected.blocks[0].source, "end.txt:3");
    EXPECT_EQ(expected.blocks[1].bytes, b("1B 64 0A 19"));
    // Four block lines give three blocks: ESC d and its "+ EM" make one write, and the two S lines
    // make one stretch.
    EXPECT_EQ(expected.blocks[2].kind, ExpectedBlock::Kind::Stretch);
    EXPECT_EQ(expected.blocks[2].bytes, b("1B 40") + "tail" + b("0A"));
}

// reportStart is checked as a prefix of the report, so an empty string accepts any report.
struct WritesCase
{
    const char *what;
    std::vector<Bytes> writes;
    bool matches;
    const char *reportStart;
};

TEST(ExpectedStream, ComparesWriteByWriteWithFreeSplitsInsideStretches)
{
    const ExpectedStream expected = parseExpectedStream(receiptEnd, {}, {}, "end.txt");
    const Bytes first = b("1B 61 31 1B 21 10") + "Thank you" + b("0A");
    const Bytes second = b("1B 64 0A 19");
    // A W block must equal exactly one write, so splitting it fails even when the bytes are right.
    // A stretch may be spread over any number of consecutive writes as long as they join to
    // exactly its bytes. For "wrong parameter", byte 2 is the zero-based index where 01 stands in
    // place of 31.
    const WritesCase cases[] = {
        {"stretch in one write", {first, second, b("1B 40") + "tail" + b("0A")}, true, ""},
        {"stretch in three writes", {first, second, b("1B 40"), "ta", "il" + b("0A")}, true, ""},
        {"first write split in two",
         {b("1B 61 31"), b("1B 21 10") + "Thank you" + b("0A"), second},
         false,
         "end.txt:3: write 1 differs"},
        {"wrong parameter",
         {b("1B 61 01 1B 21 10") + "Thank you" + b("0A"), second},
         false,
         "end.txt:3: write 1 differs, first difference at byte 2"},
        {"a write missing", {first}, false, "end.txt:4: write 2 is missing"},
        {"stretch cut short",
         {first, second, b("1B 40") + "tai"},
         false,
         "end.txt:6: writes 3 to 3 do not make up the stretch"},
        {"stretch overrun by its last write",
         {first, second, b("1B 40") + "tail" + b("0A 0A")},
         false,
         "end.txt:6: writes 3 to 3 do not make up the stretch"},
        {"a write too many",
         {first, second, b("1B 40") + "tail" + b("0A"), b("1B 6D")},
         false,
         "write 4 of 4 was not expected"},
    };
    for (const WritesCase &test : cases) {
        const StreamComparison comparison = compareWrites(expected, test.writes);
        EXPECT_EQ(comparison.matches, test.matches) << test.what << ": " << comparison.report;
        // rfind with position 0 can only match at the start, so 0 means the report begins with the
        // expected text.
        EXPECT_EQ(comparison.report.rfind(test.reportStart, 0), 0u) << test.what << ": " << comparison.report;
    }
}

TEST(ExpectedStream, ComparesAStreamWithoutWriteBoundaries)
{
    const ExpectedStream expected = parseExpectedStream(receiptEnd, {}, {}, "end.txt");
    const Bytes all = b("1B 61 31 1B 21 10") + "Thank you" + b("0A 1B 64 0A 19 1B 40") + "tail" + b("0A");
    EXPECT_TRUE(compareStream(expected, all));

    Bytes wrong = all;
    wrong[18] = 0x0B; // the parameter of ESC d
    const StreamComparison comparison = compareStream(expected, wrong);
    EXPECT_FALSE(comparison);
    EXPECT_EQ(comparison.report.rfind("end.txt:4: the stream differs, first difference at byte 18", 0), 0u)
        << comparison.report;
    EXPECT_NE(comparison.report.find("expected: ... \"Thank you\" 0A 1B 64 0A 19"), std::string::npos)
        << comparison.report;
    EXPECT_NE(comparison.report.find("actual:   ... \"Thank you\" 0A 1B \"d\" 0B 19"), std::string::npos)
        << comparison.report;
}

TEST(ExpectedStream, IncludesSharedPiecesAndFillsVariables)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::filesystem::path root = folder.path().toStdString();
    // The quoted '#' is the byte 23, while the later bare # starts a comment, so the first logo
    // write is 1D 23 1D.
    std::ofstream(root / "logo.txt") << "W GS '#' 1D  # logo select 29\nW GS / 00\n";
    std::ofstream(root / "job.txt")
        << "W ESC @\nINCLUDE logo.txt\nW {MODEL} \" Thermal/Impact Printer\" LF\n";

    // ESC @, the two included writes and the MODEL line make four blocks. Included blocks keep
    // their own file and line as their source.
    const ExpectedStream expected = loadExpectedStream(root / "job.txt", {{"MODEL", "K310"}});
    ASSERT_EQ(expected.blocks.size(), 4u);
    EXPECT_EQ(expected.blocks[1].bytes, b("1D 23 1D"));
    EXPECT_EQ(expected.blocks[1].source, "logo.txt:1");
    EXPECT_EQ(expected.blocks[3].bytes, Bytes("K310 Thermal/Impact Printer") + b("0A"));
}

TEST(ExpectedStream, NamesTheLineOfAMistake)
{
    const std::pair<const char *, const char *> cases[] = {
        {"W 1B 40\nW 1B 4\n", "job:2: column 4: unknown token '4'"},
        {"W 1B 40\n\nX 00\n", "job:3: a line begins with W, S, +, INCLUDE or #"},
        {"+ 00\n", "job:1: '+' continues"},
        {"W {PRICE}\n", "job:1: column 1: no value for {PRICE}"},
        {"INCLUDE missing.txt\n", "cannot read"},
    };
    for (const auto &[text, message] : cases) {
        // Returning without a throw is a failure. Only ExpectedStreamError is caught, so any other
        // exception escapes to the test framework.
        try {
            parseExpectedStream(text, {}, {}, "job");
            ADD_FAILURE() << "accepted: " << text;
        } catch (const ExpectedStreamError &error) {
            EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
        }
    }
}

} // namespace
} // namespace zel::test
