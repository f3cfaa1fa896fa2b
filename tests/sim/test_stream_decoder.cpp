// The stream decoder: commands by the grammar, parameters checked against
// their value sets, printed lines with their attributes.
#include "stream_decoder.h"

#include <gtest/gtest.h>

namespace zel::test {
namespace {

// Checks decodeStream: it splits a byte stream into commands named by the grammar, checks each
// parameter against its value set, and gathers the text between commands into printed lines
// carrying justification, size, emphasis, colour and station. A failure becomes an error string
// that begins with an offset, recorded per case in RejectedStream. Bytes that look like commands
// or line ends inside a command's data must stay in that command. listing() renders the result for
// people, with command lines and bar-prefixed printed lines. b reaches sim::parseBytes because
// this file is in zel::test.
Bytes b(std::string_view notation)
{
    return sim::parseBytes(notation);
}

// One malformed stream: what names the case in failure output, notation is the stream in byte
// notation, offset is where the error must point.
struct RejectedStream
{
    const char *what;
    const char *notation;
    std::size_t offset; // of the offending byte
};

TEST(StreamDecoder, RejectsStreamsThatBreakTheGrammar)
{
    // A malformed command is reported at its first byte, offset 0 here, while a stray byte is
    // reported where it stands: 1D 49 40 at 2 after 1B 40, 1C at 3 after abc, DEL at 1 after a.
    const RejectedStream cases[] = {
        {"justification without its parameter before text", "1B 61 \"Total\" 0A", 0},
        {"query without its code at the end", "1B 40 1D 49 40", 2},
        {"station select with its parameter missing", "1B 63 30 0A", 0},
        {"stray control byte in text", "\"abc\" 1C \"def\" 0A", 3},
        {"print mode outside its value set", "1B 21 07 \"x\" 0A", 0},
        {"unknown ESC command", "1B 99 00", 0},
        {"bar code data without its closing NUL", "1D 6B 04 \"CODE\"", 0},
        {"UPC-A with ten digits", "1D 6B 00 \"0123456789\" 00", 0},
        {"CODE128 shorter than announced", "1D 6B 49 05 69 05 0B", 0},
        {"logo bitmap download without a bitmap", "1D 23 1D 1B 41 42 43 44 45 46", 0},
        {"DEL", "\"a\" 7F", 1},
    };
    for (const RejectedStream &test : cases) {
        const DecodedStream decoded = decodeStream(b(test.notation));
        EXPECT_FALSE(decoded.ok()) << test.what;
        // rfind from position 0 can match only at the start, so this checks that the error begins
        // with offset N and a colon.
        EXPECT_EQ(decoded.error.rfind("offset " + std::to_string(test.offset) + ":", 0), 0u)
            << test.what << ": " << decoded.error;
    }
}

TEST(StreamDecoder, TellsTheStoredLogoPrintFromTheLogoBitmapDownload)
{
    // GS # 1D selects logo 29; the ESC U that follows makes 1D 23 1D 1B, the
    // beginning of a logo bitmap download, which would go on with "BM".
    const Bytes stream = b("1D 23 1D 1B 55 01 1B 61 01 1D 2F 00 1B 61 00 1B 55 00");
    const DecodedStream decoded = decodeStream(stream);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    std::vector<Bytes> commands;
    for (const DecodedCommand &command : decoded.commands())
        commands.push_back(command.bytes);
    // Six commands: the parameter 1D of 1D 23 does not open a new command, and 1B 55 starts one of
    // its own.
    EXPECT_EQ(commands, (std::vector<Bytes>{b("1D 23 1D"), b("1B 55 01"), b("1B 61 01"), b("1D 2F 00"),
                                            b("1B 61 00"), b("1B 55 00")}));
}

TEST(StreamDecoder, DecodesACode128WhoseDataBeginsAndEndsWithLineFeedBytes)
{
    // Ten data bytes sent in three writes: 1D 6B 49 0A 69 | 05 0B 0B 0C 58 11 | 0A 27 0A.
    const Bytes stream = b("1D 48 01 1D 68 43 1D 77 04") + b("1D 6B 49 0A 69") + b("05 0B 0B 0C 58 11") +
                         b("0A 27 0A") + b("15 0D");
    const DecodedStream decoded = decodeStream(stream);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // No line was printed: every 0A here was inside the bar code.
    EXPECT_TRUE(decoded.lines().empty());
    const std::vector<DecodedCommand> commands = decoded.commands();
    ASSERT_EQ(commands.size(), 5u);
    EXPECT_EQ(commands[3].name, "GS k");
    EXPECT_EQ(commands[3].bytes, b("1D 6B 49 0A 69 05 0B 0B 0C 58 11 0A 27 0A"));
    // 15 0D is one command, its 0D a parameter and not a carriage return ending text.
    EXPECT_EQ(commands[4].bytes, b("15 0D"));
}

TEST(StreamDecoder, DecodesDataCarryingCommandsWhole)
{
    // Data bytes that would be commands or line ends on their own: ESC, LF, DLE.
    const Bytes stream = b("1D 6B 00 \"01234567890\" 00") + b("1D 6B 02 \"012345678901\" 00") +
                         b("1D 6B 0A \"SAMPLE\" 00") + b("1B 2A 21 02 00 1B*6") + b("1D 2A 01 01 0A*8") +
                         b("1D 84 02 01 01 10*16") + b("14 08 1A") + b("15 15");
    const DecodedStream decoded = decodeStream(stream);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    std::vector<std::string> names;
    for (const DecodedCommand &command : decoded.commands())
        names.push_back(command.name);
    // Eight names, one per command, show that none of the data bytes started a command of its own.
    EXPECT_EQ(names,
              (std::vector<std::string>{"GS k", "GS k", "GS k", "ESC *", "GS *", "GS 84", "DC4", "NAK"}));
    EXPECT_TRUE(decoded.lines().empty());
}

TEST(StreamDecoder, PrintsLinesWithJustificationSizeAndColour)
{
    // Seven printed lines: the title, an empty line from the second 0A, Remote Diagnostics, the
    // Total line, and three from 1B 64 03.
    const Bytes stream = b("1B 40 1B 63 30 02") + b("1B 61 31 1B 21 10") + "K310 Thermal/Impact Printer" +
                         b("1B 21 00 0A 0A") + b("1B 61 00") + b("1B 45 01") + "Remote Diagnostics" +
                         b("1B 45 00 0A") + b("1B 61 02 1B 72 01") + "Total " + b("1B 21 20") + "9.99" +
                         b("0A 1B 64 03 19");
    const DecodedStream decoded = decodeStream(stream);
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    const std::vector<PrintedLine> lines = decoded.lines();
    ASSERT_EQ(lines.size(), 7u);

    EXPECT_EQ(lines[0].text, "K310 Thermal/Impact Printer");
    // 1B 61 31 gives centre just as 1B 61 01 does in the listing test: the value set takes the
    // digit and the raw number.
    EXPECT_EQ(lines[0].justification, Justification::Centre);
    EXPECT_TRUE(lines[0].attributes.doubleHeight);
    // The station 02 set by 1B 63 30 02 at the start is carried onto the line.
    EXPECT_EQ(lines[0].station, 0x02);
    EXPECT_EQ(lines[1].text, "");

    EXPECT_EQ(lines[2].text, "Remote Diagnostics");
    EXPECT_EQ(lines[2].justification, Justification::Left);
    EXPECT_EQ(lines[2].attributes.describe(), "emphasized");

    EXPECT_EQ(lines[3].text, "Total 9.99");
    EXPECT_EQ(lines[3].justification, Justification::Right);
    // Attributes change mid-line, so the line holds two runs: Total and a space from 0 in colour
    // 1, and 9.99 from offset 6 in double width after 1B 21 20.
    ASSERT_EQ(lines[3].runs.size(), 2u);
    EXPECT_EQ(lines[3].runs[0].attributes.colour, 1);
    EXPECT_FALSE(lines[3].runs[0].attributes.doubleWidth);
    EXPECT_EQ(lines[3].runs[1].start, 6u);
    EXPECT_TRUE(lines[3].runs[1].attributes.doubleWidth);

    // ESC d 03 feeds three lines.
    for (std::size_t i = 4; i < 7; ++i)
        EXPECT_EQ(lines[i].text, "") << i;
    // The trailing 19 is a command of its own named EM, not printed text.
    EXPECT_EQ(decoded.commands().back().name, "EM");
}

TEST(StreamDecoder, TakesThePoundSignOfThePrintersCodePage)
{
    const DecodedStream decoded = decodeStream(b("\"23/06/04 \" 9C \"4.05\" 0A"));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    ASSERT_EQ(decoded.lines().size(), 1u);
    // The pound sign byte 9C stays in the text as the raw byte, with no conversion.
    EXPECT_EQ(decoded.lines()[0].text, "23/06/04 " + b("9C") + "4.05");
}

TEST(StreamDecoder, TakesEveryByteAboveSevenFAsACharacterOfTheCodePage)
{
    // "é" typed in a box goes out as E9; 81 is one of the bytes Windows-1252 leaves unnamed.
    const DecodedStream decoded = decodeStream(b("\"TN - Ren\" E9 0A 80 81 FF 0A"));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    ASSERT_EQ(decoded.lines().size(), 2u);
    EXPECT_EQ(decoded.lines()[0].text, "TN - Ren" + b("E9"));
    EXPECT_EQ(decoded.lines()[1].text, b("80 81 FF"));
    // The listing shows bytes as Windows-1252 characters, so E9, 80 and FF appear as é, € and ÿ,
    // while 81, which that code page leaves unnamed, stays in hex outside the quotes.
    EXPECT_EQ(decoded.listing(), "| left, normal: \"TN - René\"\n"
                                 "| left, normal: \"€\" 81 \"ÿ\"\n");
}

TEST(StreamDecoder, ListsTheBytesWindows1252LeavesUnnamedInHex)
{
    const DecodedStream decoded = decodeStream(b("81 \"a\" 8D 8F \"b\" 90 0A 9D 0A \"c\" 0A"));
    ASSERT_TRUE(decoded.ok()) << decoded.error;
    // The unnamed 81, 8D, 8F, 90 and 9D stay hex between the quoted letters, and 9D alone still
    // makes a line.
    EXPECT_EQ(decoded.listing(), "| left, normal: 81 \"a\" 8D 8F \"b\" 90\n"
                                 "| left, normal: 9D\n"
                                 "| left, normal: \"c\"\n");
}

TEST(StreamDecoder, ListsCommandsAndLinesForPeople)
{
    const DecodedStream decoded = decodeStream(b("1B 40 1B 61 01 1B 2D 01") + "Hi" + b("0A 1B 6D"));
    // Command lines start with two spaces and give the name, the bytes and a description; printed
    // lines start with a bar and their justification and attributes.
    EXPECT_EQ(decoded.listing(), "  ESC @  1B 40  (initialise printer)\n"
                                 "  ESC a  1B 61 01  (select justification)\n"
                                 "  ESC -  1B 2D 01  (underline)\n"
                                 "| centred, underline: \"Hi\"\n"
                                 "  ESC m  1B 6D  (partial cut)\n");
    // An error appears in the listing as error: offset N, here for the stray 1C at offset 2.
    EXPECT_NE(decodeStream(b("1B 40 1C")).listing().find("error: offset 2: stray byte 1C"),
              std::string::npos);
}

} // namespace
} // namespace zel::test
