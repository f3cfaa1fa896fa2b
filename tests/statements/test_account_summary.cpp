// The account summaries' bodies on a recording link: their writes, the rows
// quoted in their description, check values of the whole jobs, and the
// statement read back from the decoded stream with the paper turned.
#include "expected_stream.h"
#include "receipts/account_summary.h"
#include "stream_decoder.h"
#include "support/link_rig.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>
#include <set>

namespace zel {
namespace {

using testing::LinkRig;

// A fresh `LinkRig` for each call, so one body's writes never mix with another's; each entry is
// one transmit.
std::vector<Bytes> writesOf(void (*body)(PrinterLink &))
{
    LinkRig rig;
    body(rig.link);
    return rig.serial.writes;
}

// Joins `writes[first, end)`, with `end` clamped to the write count; by default it joins every
// write.
Bytes joined(const std::vector<Bytes> &writes, std::size_t first = 0, std::size_t end = SIZE_MAX)
{
    Bytes all;
    for (std::size_t i = first; i < std::min(end, writes.size()); ++i)
        all += writes[i];
    return all;
}

std::vector<Bytes> tail(const std::vector<Bytes> &writes, std::size_t from)
{
    // A start past the end is clamped, which gives an empty list instead of an invalid iterator.
    return {writes.begin() + static_cast<std::ptrdiff_t>(std::min(from, writes.size())), writes.end()};
}

test::ExpectedStream expected(const std::string &file)
{
    return test::loadExpectedStream(std::string(ZEL_EXPECTED_DIR) + "/" + file);
}

// The rows the description quotes byte for byte, in the order of summary-rows.txt.
Bytes quotedRow(std::size_t index)
{
    // `at` throws if `summary-rows.txt` holds fewer blocks than `index` asks for.
    return expected("summary-rows.txt").blocks.at(index).bytes;
}

// The normal statement's rows: its four row writes without the first
// write's 9 set-up bytes, cut after every ESC J 0E.
std::vector<Bytes> normalRows(const std::vector<Bytes> &writes)
{
    // Each cut piece keeps its ESC J 0E. Bytes after the last terminator become one final piece,
    // so "A⟨ESC J 0E⟩B" gives "A⟨ESC J 0E⟩" and "B". A stream that ends on the terminator adds no
    // empty piece, because the loop stops when `start` reaches the size.
    const Bytes rows = joined(writes, 0, 4).substr(9);
    const Bytes rowEnd = hex("1B 4A 0E");
    std::vector<Bytes> cut;
    for (std::size_t start = 0; start < rows.size();) {
        const std::size_t end = rows.find(rowEnd, start);
        if (end == Bytes::npos) {
            cut.push_back(rows.substr(start));
            break;
        }
        cut.push_back(rows.substr(start, end + rowEnd.size() - start));
        start = end + rowEnd.size();
    }
    return cut;
}

std::string sha256(const Bytes &bytes)
{
    // The result is Qt's lowercase hex, matching the check values below.
    return QCryptographicHash::hash(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

TEST(AccountSummary, NormalStatementGoesOutInEightWrites)
{
    const std::vector<Bytes> writes = writesOf(acctSummNorm);
    ASSERT_EQ(writes.size(), 8u);
    // The four row writes come to 590 + 185 + 1003 + 688 = 2466 bytes, so the last four writes
    // carry the remaining 13 of the job's 2479.
    EXPECT_EQ(writes[0].size(), 590u);
    EXPECT_EQ(writes[1].size(), 185u);
    EXPECT_EQ(writes[2].size(), 1003u);
    EXPECT_EQ(writes[3].size(), 688u);
    EXPECT_EQ(writes[0].substr(0, quotedRow(0).size()), quotedRow(0)) << "set-up and row 1";
    const test::StreamComparison end =
        test::compareWrites(expected("summary-normal-end.txt"), tail(writes, 4));
    EXPECT_TRUE(end) << end.report;

    const std::vector<Bytes> rows = normalRows(writes);
    // The set-up bytes are stripped and the cuts fall at each row end, so 69 pieces mean 69 rows
    // and no trailing fragment.
    ASSERT_EQ(rows.size(), 69u);
    EXPECT_EQ(rows[24], quotedRow(1)) << "row 25";
    EXPECT_EQ(rows[68], quotedRow(2)) << "row 69";
    // Rows 1-17, 18-22, 23-47 and 48-69: every row write ends with a whole row.
    const Bytes rowEnd = hex("1B 4A 0E");
    for (std::size_t write = 0; write < 4; ++write)
        EXPECT_EQ(writes[write].substr(writes[write].size() - 3), rowEnd) << "write " << write;
}

TEST(AccountSummary, WideStatementGoesOutInSixtyFiveWrites)
{
    const std::vector<Bytes> writes = writesOf(acctSummWide);
    // Three opening writes, 58 row writes (indices 3 to 60) and four closing writes (61 to 64)
    // make 65.
    ASSERT_EQ(writes.size(), 65u);
    const test::StreamComparison start =
        test::compareWrites(expected("summary-wide-start.txt"), {writes.begin(), writes.begin() + 3});
    EXPECT_TRUE(start) << start.report;
    const test::StreamComparison end =
        test::compareWrites(expected("summary-wide-end.txt"), tail(writes, 61));
    EXPECT_TRUE(end) << end.report;
    // Write index 3 holds row 1, so row 34 sits at index 3 + 33; the messages below print `row -
    // 2` for the same reason.
    EXPECT_EQ(writes[3 + 33], quotedRow(3)) << "row 34";

    std::size_t rowBytes = 0;
    for (std::size_t row = 3; row < 61; ++row) {
        const std::size_t size = writes[row].size();
        EXPECT_TRUE(size == 29 || size == 35 || size == 41) << "row " << row - 2 << ": " << size << " bytes";
        EXPECT_EQ(writes[row].back(), '\n') << "row " << row - 2;
        rowBytes += size;
    }
    // The 58 rows take 1976 bytes, which leaves 23 of the job's 1999 for the opening and closing
    // writes.
    EXPECT_EQ(rowBytes, 1976u);
}

// SHA-256 of everything each body sends, from its first write to the
// closing ESC @, worked out from the statement tables independently of
// this program.
TEST(AccountSummary, WholeJobsMatchTheirCheckValues)
{
    const Bytes normal = joined(writesOf(acctSummNorm));
    EXPECT_EQ(normal.size(), 2479u);
    EXPECT_EQ(sha256(normal), "a223218db35a10722cefe8cb86133aa85c0269f1c882f16bce9574b318ca970d");
    const Bytes wide = joined(writesOf(acctSummWide));
    EXPECT_EQ(wide.size(), 1999u);
    EXPECT_EQ(sha256(wide), "8edd46144e383f771b3b4906c4323a7089a8b5787375a731107d48954399db74");
}

// The statement as it reads on the paper: row c, character i is the
// character of line 22 - i, column c.
struct TurnedStatement
{
    std::vector<std::string> lines;                             // 22, each as wide as the statement
    std::vector<std::vector<test::PrintAttributes>> attributes; // [line][column]
};

TurnedStatement turnPaper(const test::DecodedStream &decoded, int width)
{
    // Every cell starts as '?', so a cell that no attribute run covers still shows '?' on the
    // turned paper.
    TurnedStatement turned{
        std::vector<std::string>(22, std::string(width, '?')),
        std::vector<std::vector<test::PrintAttributes>>(22, std::vector<test::PrintAttributes>(width))};
    int column = 0;
    for (const test::PrintedLine &row : decoded.lines()) {
        if (row.text.empty())
            continue;
        // Each non-empty decoded line becomes one column of the turned paper; a line that is not
        // 22 characters, or one past `width`, stops the turning early.
        EXPECT_EQ(row.text.size(), 22u) << "row " << column + 1 << " \"" << row.text << "\"";
        if (column >= width || row.text.size() != 22)
            return turned;
        for (const test::AttributeRun &run : row.runs)
            for (std::size_t i = run.start; i < run.start + run.length && i < 22; ++i) {
                // Only characters inside an attribute run are copied. For example, character 0 of
                // the first row lands in `lines[21][0]`, the last line's first column.
                turned.lines[21 - i][column] = row.text[i];
                turned.attributes[21 - i][column] = run.attributes;
            }
        ++column;
    }
    EXPECT_EQ(column, width) << "rows printed";
    return turned;
}

std::string rightTrimmed(std::string text)
{
    // A string of only spaces gives `npos`, and `npos + 1` wraps to 0, so the whole string is
    // erased and the result compares equal to "".
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

using Flag = bool test::PrintAttributes::*;

struct Cells
{
    // 1-based line and column numbers; both ranges are inclusive.
    int firstLine, lastLine, firstColumn, lastColumn;
};

struct RegionCase
{
    const char *name;
    Flag flag;
    std::vector<Cells> cells;
};

struct StatementCase
{
    const char *name;
    void (*body)(PrinterLink &);
    // The width equals the statement's row count: 69 rows for the normal job and 58 row writes for
    // the wide one.
    int width;
    bool doubleHeight;
    std::vector<std::pair<int, std::string>> lines; // line number, text
    std::vector<RegionCase> regions;
};

const StatementCase statementCases[] = {
    {"normal",
     acctSummNorm,
     69,
     false,
     {{1, "ACCOUNT NUMBER:    038261151100            DATE OF ISSUE:    10/03/98"},
      {4, ""},
      {5, "MR. and MS. BERTIL VANTRE             *************************"},
      {8, "ANYTOWN,  ANYSTATE  98765-4321            AUTOMOBILE LOANS!"},
      {11, "DATE       WITHDRAWALS  DEPOSITS    DESCRIPTION              BALANCE"},
      {16, "09/30/98                1,152.34    AUTOMATIC PAYROLL        3,688.84"},
      {19, "10/17/98         30.00              ATM CASH WITHDRAWAL      3,618.84"},
      {22, "                        HAVE A NICE DAY!"}},
     {{"emphasized", &test::PrintAttributes::emphasized, {{5, 5, 1, 3}, {5, 5, 5, 25}, {22, 22, 25, 40}}},
      {"underline",
       &test::PrintAttributes::underline,
       {{11, 11, 1, 4}, {11, 11, 12, 22}, {11, 11, 25, 32}, {11, 11, 37, 47}, {11, 11, 62, 68}}},
      {"reverse", &test::PrintAttributes::reverse, {{22, 22, 25, 40}}},
      {"italic", &test::PrintAttributes::italic, {{5, 9, 39, 63}}}}},
    {"wide",
     acctSummWide,
     58,
     true,
     {{1, "ACCOUNT NUMBER:  038261151100       DATE OF ISSUE:10/04/98"},
      {5, "MR. and MS. BERTIL VANTRE        *************************"},
      {7, "HARLOCK MEADOWS TOWNHOUSES         OUR LOW INTEREST RATE"},
      {10, ""},
      {11, "DATE     WITHDRAWALS DEPOSITS DESCRIPTION         BALANCE"},
      {15, "09/26/98      105.00          TRAVELLER'S CHECKS  2,536.50"},
      {21, ""},
      {22, "                       HAVE A NICE DAY!"}},
     {{"emphasized", &test::PrintAttributes::emphasized, {{5, 5, 1, 3}, {5, 5, 5, 26}}},
      {"underline",
       &test::PrintAttributes::underline,
       {{11, 11, 1, 4}, {11, 11, 10, 20}, {11, 11, 22, 29}, {11, 11, 31, 41}, {11, 11, 51, 57}}},
      {"reverse", &test::PrintAttributes::reverse, {{22, 22, 24, 39}}},
      {"italic", &test::PrintAttributes::italic, {{5, 9, 34, 58}, {10, 10, 34, 41}, {10, 10, 51, 57}}}}},
};

TEST(AccountSummary, ReadWithThePaperTurnedShowsTheStatement)
{
    for (const StatementCase &c : statementCases) {
        SCOPED_TRACE(c.name);
        const test::DecodedStream decoded = test::decodeStream(joined(writesOf(c.body)));
        ASSERT_TRUE(decoded.ok()) << decoded.error;
        const TurnedStatement turned = turnPaper(decoded, c.width);
        for (const auto &[number, text] : c.lines)
            EXPECT_EQ(rightTrimmed(turned.lines[number - 1]), text) << "line " << number;

        for (const RegionCase &region : c.regions) {
            // Collects every (line, column) cell the region names, so that each cell of the grid
            // can be checked both ways.
            std::set<std::pair<int, int>> inRegion;
            for (const Cells &cells : region.cells)
                for (int line = cells.firstLine; line <= cells.lastLine; ++line)
                    for (int column = cells.firstColumn; column <= cells.lastColumn; ++column)
                        inRegion.insert({line, column});
            // A cell must carry the flag if and only if it is in the region, so stray attributes
            // outside the listed cells fail as well.
            for (int line = 1; line <= 22; ++line)
                for (int column = 1; column <= c.width; ++column)
                    EXPECT_EQ(turned.attributes[line - 1][column - 1].*region.flag,
                              inRegion.contains({line, column}))
                        << region.name << " at line " << line << ", column " << column;
        }
        // Every cell must be rotated, and double height must match the case: on for the wide
        // statement, off for the normal one.
        for (int line = 1; line <= 22; ++line)
            for (int column = 1; column <= c.width; ++column) {
                const test::PrintAttributes &attributes = turned.attributes[line - 1][column - 1];
                EXPECT_TRUE(attributes.rotated) << "line " << line << ", column " << column;
                EXPECT_EQ(attributes.doubleHeight, c.doubleHeight)
                    << "line " << line << ", column " << column;
            }
    }
}

} // namespace
} // namespace zel
