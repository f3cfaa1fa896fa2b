// The printer's command language as a table, and a scanner that splits a byte
// stream into commands and text by it. The virtual printer finds the commands
// it answers with the scanner; the stream decoder of the tests uses it to check
// every byte a job sends.
#pragma once

#include "byte_notation.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zel::sim {

// What follows a command's parameter bytes.
enum class DataForm {
    None,
    NulTerminated,   // data bytes up to and including a 00
    Digits,          // dataSize ASCII digits, then 00
    Counted,         // as many bytes as the last parameter says
    BitImageColumns, // ESC * m nL nH: n columns of 1 byte (m = 00) or 3 bytes (m = 21)
    DefinedBitImage, // GS * x y: 8 * x * y bytes
    LogoRecord,      // planes x y: planes * x * 8y bytes
    Fixed,           // dataSize bytes
    BitmapFile,      // a bitmap file whose length stands in its header
};

struct CommandSpec
{
    std::string_view name;         // as the command tables write it: "ESC !", "GS k"
    std::string_view meaning;      // what it does, for listings
    Bytes prefix;                  // the bytes that identify it, fixed parameters included
    std::vector<Bytes> parameters; // one entry per parameter byte: its allowed values, empty for any
    DataForm data = DataForm::None;
    std::size_t dataSize = 0;
};

// Every command the program may send, with the parameter values it uses.
const std::vector<CommandSpec> &commandTable();

struct ScannerOptions
{
    // Bytes 80 to FF that may stand in text (the pound sign of the UK samples).
    Bytes allowedHighBytes = Bytes(1, static_cast<char>(0x9C));
};

struct ScannedItem
{
    enum class Kind { Command, Text, Error };
    Kind kind = Kind::Text;
    std::size_t offset = 0; // of the first byte in the whole stream
    Bytes bytes;            // the command with its parameters and data, or the text
    const CommandSpec *entry = nullptr;
    std::string error; // for Kind::Error

    // Parameter byte i (after the prefix) of a command.
    unsigned char parameter(std::size_t i) const;
};

// Splits a stream fed in pieces. Strict: a byte that is neither text nor part
// of a command of the table, or a parameter outside its value set, yields one
// Error item and ends the scan. Lenient (the printer's way): such a byte is
// passed on as text and the scan goes on with the next byte.
class CommandScanner
{
public:
    enum class Mode { Strict, Lenient };

    explicit CommandScanner(Mode mode, ScannerOptions options = {});

    // The items completed by these bytes; an unfinished command waits for more.
    std::vector<ScannedItem> feed(std::string_view data);

    // The end of the stream: what is still pending is finished or, when a
    // command lacks bytes, reported (strict) or passed on as text (lenient).
    std::vector<ScannedItem> finish();

    bool failed() const { return failed_; }

private:
    enum class Step { Done, NeedMore };
    std::vector<ScannedItem> scan(bool atEnd);
    Step scanOne(bool atEnd, std::vector<ScannedItem> &out);
    Step scanCommand(const CommandSpec &entry, bool atEnd, std::vector<ScannedItem> &out);
    bool isText(unsigned char c) const;
    void emit(ScannedItem::Kind kind, std::size_t length, const CommandSpec *entry,
              std::vector<ScannedItem> &out);
    void reject(const std::string &why, std::vector<ScannedItem> &out);

    std::string_view pending() const { return std::string_view(buffer_).substr(start_); }

    Mode mode_;
    ScannerOptions options_;
    Bytes buffer_;
    std::size_t start_ = 0;         // of the bytes not yet scanned in buffer_
    std::size_t pendingOffset_ = 0; // stream offset of buffer_[start_]
    bool failed_ = false;
};

// The bytes in the byte notation, split by the grammar: each command in hex,
// text quoted. Bytes that are no command come out as text or hex, so the
// notation always reads back to the same bytes.
std::string formatStream(std::string_view data);

// Scans a whole stream at once.
std::vector<ScannedItem> scanStream(std::string_view data, CommandScanner::Mode mode,
                                    ScannerOptions options = {});

} // namespace zel::sim
