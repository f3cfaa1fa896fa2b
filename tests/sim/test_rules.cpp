// The rule notation of the virtual printer and the byte notation under it.
#include "sim/command_grammar.h"
#include "sim/rules.h"

#include <gtest/gtest.h>

namespace zel::sim {
namespace {

using namespace std::chrono_literals;

// Checks the two text notations of the virtual printer: parseBytes for byte strings, with
// formatBytes and formatStream turning bytes back into that notation, and parseRules for rule
// lines built on it. Byte cases are checked for the bytes produced and, where formatted, for
// reading back the same bytes. Rule errors must name their line. The last test covers fixed-length
// query answers built from a PrinterIdentity. b is parseBytes under a short name, so expected
// values can be written in the notation under test.
Bytes b(std::string_view notation)
{
    return parseBytes(notation);
}

TEST(ByteNotation, ReadsEveryKindOfToken)
{
    // Hex reads in either case; control names such as ESC or LF become their bytes; quotes take
    // text in which a backslash escapes a quote or a backslash; *N repeats the token before it; #
    // starts a comment only outside quotes; an empty text gives no bytes.
    const std::pair<const char *, Bytes> cases[] = {
        {"1B 40", Bytes{"\x1B\x40", 2}},
        {"1b 4a ff", b("1B 4A FF")},
        {"ESC @", b("1B 40")},
        {"GS k 49", b("1D 6B 49")},
        {"ESC c '0' 04", b("1B 63 30 04")},
        {"\"Hello, world\" LF", Bytes("Hello, world") + b("0A")},
        {"\"say \\\"hi\\\" \\\\\"", Bytes("say \"hi\" \\")},
        {"0A*3 \"-\"*4", b("0A 0A 0A 2D 2D 2D 2D")},
        {"NUL CR FS US DLE ENQ", b("00 0D 1C 1F 10 05")},
        {"FF", b("FF")},
        {"1B 21 00 \"0   1\"  # the ruler", b("1B 21 00 30 20 20 20 31")},
        {"\"# not a comment\"", Bytes("# not a comment")},
        {"", Bytes()},
    };
    for (const auto &[text, bytes] : cases)
        EXPECT_EQ(parseBytes(text), bytes) << text;
}

TEST(ByteNotation, FillsVariables)
{
    // Names in braces are filled from the map passed as second argument.
    EXPECT_EQ(parseBytes("{MODEL} \" Thermal\"", {{"MODEL", "K310"}}), Bytes("K310 Thermal"));
    // With no map, {MODEL} has no value, so the call throws.
    EXPECT_THROW(parseBytes("{MODEL}"), NotationError);
}

TEST(ByteNotation, RejectsMalformedTokens)
{
    // Rejected in turn: an odd-length hex run, non-hex letters, an unclosed quote, * with no
    // count, * with a non-number count, an unknown name, the escape \n, and a lone hex digit.
    for (const char *text : {"1B4", "ZZ", "\"open", "0A*", "0A*x", "ESCAPE", "\"a\\n\"", "1"})
        EXPECT_THROW(parseBytes(text), NotationError) << text;
}

TEST(ByteNotation, FormatsBytesBackIntoTheNotation)
{
    // The printable run @Hello is quoted after the hex 1B, while the two-byte text ab alone stays
    // in hex.
    EXPECT_EQ(formatBytes(b("1B 40") + "Hello" + b("0A")), "1B \"@Hello\" 0A");
    EXPECT_EQ(formatBytes("ab"), "61 62");
    EXPECT_EQ(formatBytes("say \"x\""), "\"say \\\"x\\\"\"");
    // NUL, bytes above 7F, DEL and a backslash in text must all survive the round trip.
    const Bytes any = b("00 9C 7F") + "text\\" + b("FF");
    EXPECT_EQ(parseBytes(formatBytes(any)), any);
}

TEST(ByteNotation, FormatsAStreamCommandByCommand)
{
    // formatStream splits at command boundaries, so ab after 1B 21 30 is quoted even though
    // formatBytes leaves a lone ab in hex.
    EXPECT_EQ(formatStream(b("1B 40") + "Hello" + b("0A 1B 21 30") + "ab" + b("1D 6B 49 02 0A 41")),
              "1B 40 \"Hello\" 0A 1B 21 30 \"ab\" 1D 6B 49 02 0A 41");
    // Bytes outside the grammar still read back the same.
    const Bytes odd = b("1B 21 07 C2 A3 1D");
    // Bytes the grammar does not know still come back unchanged through the notation.
    EXPECT_EQ(parseBytes(formatStream(odd)), odd);
}

TEST(RuleNotation, ReadsAnswersPiecesCutsAndEndings)
{
    // Four rules: one answer with text, two timed pieces with a cut and a close, three answers in
    // turn ending in silence, and control names in a trigger with a reset.
    const std::vector<Rule> rules = parseRules(R"(
        # a comment line
        on 1D 49 40 A3 send A3 "3.05A"
        on 1B 77 01 after 50ms send 00; after 20 ms send "123" CR cut 3 then close
        on 1B 76 send 00 | send 40 | silent then silent
        on ESC @ silent then reset
    )");
    ASSERT_EQ(rules.size(), 4u);

    EXPECT_EQ(rules[0].trigger, b("1D 49 40 A3"));
    ASSERT_EQ(rules[0].answers.size(), 1u);
    EXPECT_EQ(rules[0].answers[0].pieces[0].bytes, b("A3") + "3.05A");
    // With no then clause the last answer repeats for later triggers; rule 2's then silent turns
    // that off.
    EXPECT_TRUE(rules[0].repeatLast);

    const Answer &micr = rules[1].answers[0];
    ASSERT_EQ(micr.pieces.size(), 2u);
    EXPECT_EQ(micr.pieces[0].delay, 50ms);
    // Each piece has its own delay, and 20 ms with a space reads the same as 20ms.
    EXPECT_EQ(micr.pieces[1].delay, 20ms);
    // CR inside the answer bytes gives 0D after the text 123.
    EXPECT_EQ(micr.pieces[1].bytes, b("31 32 33 0D"));
    // cut 3 keeps the count of bytes to send from this answer, as the TCP test with cut 4 shows in
    // its four bytes.
    EXPECT_EQ(micr.cutAfter, std::optional<std::size_t>(3));
    EXPECT_EQ(micr.after, AfterAnswer::Close);

    ASSERT_EQ(rules[2].answers.size(), 3u);
    EXPECT_TRUE(rules[2].answers[2].pieces.empty());
    EXPECT_FALSE(rules[2].repeatLast);

    EXPECT_EQ(rules[3].trigger, b("1B 40"));
    EXPECT_TRUE(rules[3].answers[0].pieces.empty());
    EXPECT_EQ(rules[3].answers[0].after, AfterAnswer::Reset);
}

TEST(RuleNotation, NamesTheLineOfAnError)
{
    const char *const faulty[] = {
        "send 00",                  // no trigger
        "on 1B 76",                 // no answer
        "on 1B 76 send",            // no bytes
        "on 1B 76 after x send 00", // no number
        "on 1B 76 send 00 then fly",
        "on 1B 76 send 0",
        "on 1B 76 send \"open",
    };
    for (const char *line : faulty) {
        try {
            parseRules(std::string("\n") + line);
            ADD_FAILURE() << "accepted: " << line;
        } catch (const NotationError &error) {
            EXPECT_NE(std::string(error.what()).find("rule line 2"), std::string::npos) << error.what();
        }
    }
}

TEST(QueryAnswers, HaveTheFixedLengthsAndPadOrCutTheText)
{
    PrinterIdentity identity;
    // Each answer keeps its fixed length, code byte included: 0xA3 pads 1.2 with two spaces to
    // five text bytes, 0x23 cuts its text to eleven.
    ASSERT_TRUE(setQueryText(identity, 0xA3, "1.2"));
    EXPECT_EQ(queryAnswer(identity, 0xA3), b("A3") + "1.2  ");
    ASSERT_TRUE(setQueryText(identity, 0x23, "SERIAL-NUMBER-TOO-LONG"));
    EXPECT_EQ(queryAnswer(identity, 0x23), b("23") + "SERIAL-NUMB");
    // setQueryText refuses code 0x24 and queryAnswer then gives no bytes for it.
    EXPECT_FALSE(setQueryText(identity, 0x24, "x"));
    EXPECT_EQ(queryAnswer(identity, 0x24), Bytes());
    // The 17 counts the code byte, as the length table in the TCP tests shows for 0x27.
    EXPECT_EQ(queryAnswerLength(0x27), 17u);
}

} // namespace
} // namespace zel::sim
