// How the virtual printer answers: rules keyed on the commands it receives.
#pragma once

#include "byte_notation.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zel::sim {

using Milliseconds = std::chrono::milliseconds;

// A piece of an answer: bytes sent after a pause counted from the piece before
// (from the command for the first piece).
struct AnswerPiece
{
    Milliseconds delay{0};
    Bytes bytes;
};

// What the printer does to its link after an answer.
enum class AfterAnswer {
    Nothing,
    Close,  // an orderly close of a TCP connection
    Reset,  // a TCP reset: the connection is dropped without an orderly close
    HangUp, // the printer goes away: a TCP connection closes, the serial line
            // hangs up, the USB node is pulled out
};

struct Answer
{
    std::vector<AnswerPiece> pieces;     // none: silence
    std::optional<std::size_t> cutAfter; // send only this many bytes of the pieces
    AfterAnswer after = AfterAnswer::Nothing;
    // The step on the link comes this long after the last piece (after the
    // command when the answer is silence), as from a printer that restarts
    // a while after the command that restarts it.
    Milliseconds afterDelay{0};

    static Answer bytes(Bytes data, Milliseconds delay = Milliseconds(0));
    static Answer silence();
};

// A rule answers every received command whose bytes begin with `trigger`
// (commands are found by the command grammar, so data inside a logo or a bar
// code never triggers). The answers are given in turn, one per matching
// command; after the last one the rule repeats it, or stays silent when
// `repeatLast` is false.
struct Rule
{
    Bytes trigger;
    std::vector<Answer> answers;
    bool repeatLast = true;
};

// The check scan of an imaging printer. The start scan command gets a status
// reply; on the image channel of the command link (image channel select 00)
// the reply has 14 bytes with the image length in bytes 10 to 13 and the image
// follows on the command link; otherwise (channel 01) the reply has 5 bytes and
// the printer connects to the host's image server and sends a 14-byte packet
// header and the image, then closes. Checks from the slip table are sent at
// once, front-fed checks after GS BA 02.
struct ScanScript
{
    bool enabled = true;
    std::uint8_t status = 0x00;
    Milliseconds replyDelay{0};
    Bytes image; // the TIFF file the scan yields; empty: no image is sent
    std::uint8_t imageStatus = 0x00;
    std::optional<std::uint32_t> announcedLength; // in place of the image's real length
    std::string imageHost = "127.0.0.1";
    std::uint16_t imagePort = 9000;
    std::string sourceAddress; // the loopback address to connect from; empty: any
    std::size_t chunkSize = 0; // image bytes per write; 0: one write
    bool closeImageConnection = true;
    // The image connection is reset after this many image bytes (in place of
    // sending the rest and closing).
    std::optional<std::size_t> resetImageAfter;
};

// The fixed-length answers to the printer query 1D 49 40 n: a header byte,
// then text. Values a test may change; `queryAnswer` builds the answer.
struct PrinterIdentity
{
    std::string serialNumber = "ZV000314159";   // 11 characters
    std::string classModel = "K310 Slip/Recpt"; // padded to 16
    std::string bootFirmware = "B1.07";
    std::string flashFirmware = "3.05A";
    std::string receiptLines = "000123456";
    std::string knifeCuts = "000004321";
    std::string slipCharacters = "000765432";
    std::string micrReads = "000000987";
    std::string hoursOn = "000001234";
    std::string flashCycles = "000000042";
    std::string coverOpenings = "000000017";
};

// Answer length N of query n, or 0 for a code the printer does not know.
std::size_t queryAnswerLength(std::uint8_t code);

// The N-byte answer to query n: the code itself as header byte, then the text
// padded with blanks or cut to N - 1 characters.
Bytes queryAnswer(const PrinterIdentity &identity, std::uint8_t code);

// Sets the text of query n; false for a code the printer does not know.
bool setQueryText(PrinterIdentity &identity, std::uint8_t code, std::string text);

// A rule set that answers every request of the command set as a healthy
// printer would: the eleven queries, the flash erase (one byte 01 after
// `eraseDelay`), the paper sensor status (00), the MICR read (status 00 and
// the line with its CR). The scan is played by ScanScript, not by rules.
std::vector<Rule> standardRules(const PrinterIdentity &identity = {},
                                Milliseconds eraseDelay = Milliseconds(500),
                                const Bytes &micrLine = ")021000021) 1234567890( 0101");

// The rules with every answer coming `late` later than they say, as from a
// printer that is slow to answer anything.
std::vector<Rule> answeredLate(std::vector<Rule> rules, Milliseconds late);

// Reads rules written one per line:
//   on <trigger> <answer> [| <answer> ...] [then silent]
// where an answer is "silent" or pieces "[after <n>ms] send <bytes>" joined by
// ";", optionally followed by "cut <n>" and "then [after <n>ms] close",
// "reset" or "hang up".
// Bytes and trigger are in the byte notation. Blank lines and '#' comments are
// skipped. Throws NotationError naming the line.
std::vector<Rule> parseRules(std::string_view text);

} // namespace zel::sim
