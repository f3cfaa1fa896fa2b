/*
 * Defines the table of printer commands and a scanner that splits a byte stream into Text, Command
 * and Error items by it. feed appends bytes to a buffer and scans from start_. Each step does one
 * of three things: it emits a maximal run of text bytes; it matches the longest table prefix and
 * measures that command's parameters and data; or it rejects the first byte. A step that needs
 * bytes not yet fed stops the scan until the next feed. finish scans the rest with atEnd set, so
 * every such wait becomes a command or a rejection. Items point into the table, which is built
 * once.
 */
#include "command_grammar.h"

#include <algorithm>
#include <cstdint>

namespace zel::sim {
namespace {

// Bytes of a data block that no command of the table needs more of; a longer
// block means a lost terminator, not data.
constexpr std::size_t maximumTerminatedData = 255;
// Upper bound for the file length read from a bitmap header; a length outside 14 to this many
// bytes is rejected instead of making the scanner wait for the data.
constexpr std::uint64_t maximumBitmapFile = 16u * 1024 * 1024;

// Table notation without variables; a malformed literal throws NotationError while the table is
// first built.
Bytes b(std::string_view notation)
{
    return parseBytes(notation);
}

// Each string in parameters lists the allowed values of one parameter byte, and the word "any"
// becomes an empty set, which scanCommand accepts for every value. The name and meaning views are
// stored as given, so what they view must outlive the table; every call below passes string
// literals.
CommandSpec command(std::string_view name, std::string_view meaning, std::string_view prefix,
                    std::vector<std::string_view> parameters = {}, DataForm data = DataForm::None,
                    std::size_t dataSize = 0)
{
    CommandSpec entry{name, meaning, b(prefix), {}, data, dataSize};
    for (std::string_view allowed : parameters)
        entry.parameters.push_back(allowed == "any" ? Bytes() : b(allowed));
    return entry;
}

std::vector<CommandSpec> buildTable()
{
    // Allowed-value set for a parameter byte that switches a mode off or on.
    const std::string_view onOff = "00 01";
    // Order matters only for ties. scanOne takes the longest matching prefix and, among equal
    // lengths, the earlier entry; commandBelow and the nearest-match message do the same. A fixed
    // parameter written into the prefix, such as 1B 77 01, needs a separate entry per value.
    return {
        // Initialise, reset, real-time requests and error recovery.
        command("ESC @", "initialise printer", "1B 40"),
        command("GS FF", "reset", "1D FF"),
        command("GS ETX", "clear error (02) or slip end (03)", "1D 03", {"02 03"}),
        command("DLE ENQ", "real-time request", "10 05", {"02 03 06"}),
        command("DLE", "DLE alone", "10"),
        // Print mode and character attributes.
        command("ESC !", "select print mode", "1B 21", {"00 01 08 10 18 1E 20 30"}),
        command("GS !", "select character size", "1D 21", {"00"}),
        command("ESC E", "emphasized", "1B 45", {onOff}),
        command("ESC -", "underline", "1B 2D", {onOff}),
        command("GS B", "white-on-black printing", "1D 42", {onOff}),
        command("ESC I", "italic", "1B 49", {onOff}),
        command("ESC U", "unidirectional printing", "1B 55", {onOff}),
        // Justification, rotation and page mode.
        command("ESC a", "select justification", "1B 61", {"00 01 02 30 31"}),
        command("ESC V", "90-degree rotation", "1B 56", {"00 01 30 31"}),
        command("ESC {", "upside-down printing", "1B 7B", {onOff}),
        command("ESC L", "select page mode", "1B 4C"),
        command("ESC W", "set print area in page mode", "1B 57 00 00 00 00 F0 02 50 05"),
        command("ESC T", "select print direction in page mode", "1B 54", {"01"}),
        command("FF", "print page or eject slip", "0C"),
        // Station select and slip handling.
        command("ESC c 0", "station select", "1B 63 30", {"01 02 04"}),
        command("ESC f", "clamp delay", "1B 66", {"00 10", "any"}),
        command("ESC q", "release paper", "1B 71"),
        command("CAN", "clamp release", "18"),
        command("ESC v", "transmit paper sensor status", "1B 76"),
        command("GS DC4", "GS DC4 n", "1D 14", {"02 03 05 0A 15"}),
        command("GS NAK", "GS NAK n", "1D 15", {"04"}),
        command("DC4", "DC4 n", "14", {"02 05 06 07 09"}),
        command("DC4", "DC4 08 with 1A", "14 08 1A"),
        command("NAK", "NAK n", "15", {"02 04 05 06 09 0A 0B 0D 10 15 1D"}),
        command("SYN", "SYN n", "16", {"00 02 03 0C"}),
        command("ESC DC4", "ESC DC4 n", "1B 14", {"11 12 19 21 22"}),
        command("ESC DC2", "ESC DC2", "1B 12"),
        command("US ~", "US ~ 01 n", "1F 7E 01", {"01 02"}),
        // Feed, cut, end of document and drawer.
        command("LF", "print and line feed", "0A"),
        command("CR", "carriage return ending a MICR line printed back", "0D"),
        command("ESC J", "print and feed n dots", "1B 4A", {"00 04 0D 0E 10 1E 28 32 3C 4B 55 80 FA FF"}),
        command("ESC d", "print and feed n lines", "1B 64", {"01 02 03 04 05 06 07 0A"}),
        command("ESC e", "print and reverse feed n lines", "1B 65", {"01 03 09 0C 14"}),
        command("ESC m", "partial cut", "1B 6D"),
        command("GS V", "feed and cut", "1D 56 42", {"40"}),
        command("EM", "end of receipt", "19"),
        command("ESC SYN", "ESC SYN n", "1B 16", {"02"}),
        command("ESC BEL", "ESC BEL", "1B 07"),
        command("ESC p", "drawer kick", "1B 70", {"00", "32 64", "32 64"}),
        // Bar codes.
        command("GS h", "bar code height", "1D 68", {"40 41 43"}),
        command("GS w", "bar code module width", "1D 77", {"02 03 04"}),
        command("GS H", "position of the human-readable text", "1D 48", {"01 02"}),
        command("GS k", "bar code UPC-A", "1D 6B 00", {}, DataForm::Digits, 11),
        command("GS k", "bar code EAN-13", "1D 6B 02", {}, DataForm::Digits, 12),
        command("GS k", "bar code CODE39", "1D 6B 04", {}, DataForm::NulTerminated),
        command("GS k", "bar code CODE128", "1D 6B 49", {"any"}, DataForm::Counted),
        command("GS k", "bar code of symbology 0A", "1D 6B 0A", {}, DataForm::NulTerminated),
        command("GS k", "GS k FF n", "1D 6B FF", {onOff}),
        // Logos and bit images.
        command("GS #", "logo select", "1D 23", {"any"}),
        command("GS #", "logo bitmap download", "1D 23 1D 1B", {}, DataForm::BitmapFile),
        command("GS /", "print downloaded bit image", "1D 2F", {"00 03"}),
        command("GS *", "define downloaded bit image", "1D 2A", {"any", "any"}, DataForm::DefinedBitImage),
        command("ESC *", "select bit-image mode", "1B 2A", {"00 21", "any", "any"},
                DataForm::BitImageColumns),
        command("GS A1", "GS A1", "1D A1"),
        command("GS 99", "GS 99", "1D 99 01 F2 90 00"),
        command("GS 99", "GS 99", "1D 99 00 00 00 00"),
        command("GS 82", "raster line", "1D 82", {}, DataForm::Fixed, 72),
        command("GS 83", "two-colour raster line", "1D 83", {}, DataForm::Fixed, 144),
        command("GS 84", "logo definition", "1D 84", {"01 02", "any", "any"}, DataForm::LogoRecord),
        // Two-colour printing and paper type.
        command("ESC r", "select print colour", "1B 72", {"00 01 02"}),
        command("GS 8C", "GS 8C", "1D 8C 00 00"),
        command("GS 8C", "GS 8C", "1D 8C 03 17"),
        command("GS 8C", "GS 8C", "1D 8C 06 17"),
        command("GS 8D", "GS 8D", "1D 8D 02 02"),
        command("GS 8D", "GS 8D", "1D 8D 00 02"),
        command("GS 90", "GS 90", "1D 90 02 0A 02 30 0C 03"),
        command("GS 90", "GS 90", "1D 90 05 0C 01 30 0A 03"),
        command("GS 8B", "GS 8B", "1D 8B 0D 45 17"),
        command("GS 81", "paper type", "1D 81", {"00 01 04 05", "00"}),
        // Legacy colorization settings.
        command("US ETX", "disable legacy logos", "1F 03 16 00"),
        command("US ETX", "colorization setting, group 16", "1F 03 16", {"01 02 04", "any", "any"}),
        command("US ETX", "colorization setting, group 16", "1F 03 16 03", {"any", "any", "any"}),
        command("US ETX", "colorization setting, group 17", "1F 03 17", {"01 02", "any", "any"}),
        // Flash memory.
        command("GS @", "erase flash", "1D 40 31"),
        command("GS \"", "GS \" '1'", "1D 22 31"),
        // MICR, check flip and check image capture.
        command("ESC w", "MICR read", "1B 77 01"),
        command("ESC w", "flip check", "1B 77 46"),
        command("ESC w", "capture check image", "1B 77 97 01"),
        command("US I", "resend image", "1F 49", {"06 0B"}),
        // Check image scanning.
        command("GS B1", "image channel select", "1D B1", {onOff, "00"}),
        command("GS B3", "GS B3 00 07 00", "1D B3 00 07 00"),
        command("GS B8", "start scan", "1D B8 01", {"01 02 03", "00 01 02"}),
        command("GS BA", "GS BA n", "1D BA", {"01 02"}),
        command("US ACK", "set image height", "1F 06 95", {"any", "any"}),
        // Printer information query.
        command("GS I @", "printer query", "1D 49 40", {"23 27 83 87 8B 8F 93 97 A3 A7 AF"}),
    };
}

// Label for messages; an entry without a name is shown by its prefix bytes.
std::string describe(const CommandSpec &entry)
{
    return entry.name.empty() ? toHex(entry.prefix) : std::string(entry.name);
}

} // namespace

const std::vector<CommandSpec> &commandTable()
{
    // Built on the first call and never changed afterwards, so the CommandSpec pointers held by
    // items and by the scanner stay valid for the whole program.
    static const std::vector<CommandSpec> table = buildTable();
    return table;
}

namespace {

// The command whose prefix is the longest proper beginning of `entry`'s prefix.
const CommandSpec *commandBelow(const CommandSpec &entry)
{
    // For the logo bitmap download 1D 23 1D 1B this finds logo select 1D 23; among candidates of
    // equal length the first in the table is kept.
    const CommandSpec *below = nullptr;
    for (const CommandSpec &other : commandTable())
        if (other.prefix.size() < entry.prefix.size() && entry.prefix.starts_with(other.prefix) &&
            (!below || other.prefix.size() > below->prefix.size()))
            below = &other;
    return below;
}

// Whether the bytes begin with the prefix of a command of two bytes or more.
bool beginsCommand(std::string_view bytes)
{
    // One-byte entries such as LF, CR or CAN are left out, so the bytes must start with a command
    // of at least two bytes.
    for (const CommandSpec &entry : commandTable())
        if (entry.prefix.size() >= 2 && bytes.starts_with(entry.prefix))
            return true;
    return false;
}

} // namespace

unsigned char ScannedItem::parameter(std::size_t i) const
{
    // Counts from the end of the prefix, or from the first byte when there is no entry; a
    // parameter beyond the item's bytes reads as 0.
    const std::size_t at = (entry ? entry->prefix.size() : 0) + i;
    return at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : 0;
}

CommandScanner::CommandScanner(Mode mode, ScannerOptions options) : mode_(mode), options_(std::move(options))
{}

bool CommandScanner::isText(unsigned char c) const
{
    // Printable ASCII 20 to 7E is text. 7F and the C0 control codes never are, and bytes 80 to FF
    // are text only when listed in the options.
    if (c >= 0x20 && c < 0x7F)
        return true;
    return c >= 0x80 && options_.allowedHighBytes.find(static_cast<char>(c)) != Bytes::npos;
}

std::vector<ScannedItem> CommandScanner::feed(std::string_view data)
{
    // After a strict rejection the scanner stays failed and ignores all further bytes.
    if (failed_)
        return {};
    // Drops the scanned part once it is at least half the buffer, so the buffer does not keep the
    // whole stream; pendingOffset_ keeps stream offsets independent of this. Example: 10 bytes
    // buffered with start_ 6 gives 12 >= 10, so 6 bytes are erased and start_ becomes 0.
    if (start_ > 0 && start_ * 2 >= buffer_.size()) {
        buffer_.erase(0, start_);
        start_ = 0;
    }
    buffer_.append(data);
    return scan(false);
}

std::vector<ScannedItem> CommandScanner::finish()
{
    if (failed_)
        return {};
    // With atEnd set no step waits, so unless a strict rejection stops it this consumes the whole
    // buffer.
    return scan(true);
}

std::vector<ScannedItem> CommandScanner::scan(bool atEnd)
{
    std::vector<ScannedItem> out;
    // pending() is never empty inside the loop, which scanOne relies on when it reads pending[0].
    while (start_ < buffer_.size() && !failed_)
        if (scanOne(atEnd, out) == Step::NeedMore)
            break;
    return out;
}

// Takes the item's bytes from the front of pending(), then advances start_ and pendingOffset_ by
// length, so the next step starts right after them. Text merges only with the last item of the
// same out vector, so text split across separate feed calls stays in separate items.
void CommandScanner::emit(ScannedItem::Kind kind, std::size_t length, const CommandSpec *entry,
                          std::vector<ScannedItem> &out)
{
    ScannedItem item;
    item.kind = kind;
    item.offset = pendingOffset_;
    item.bytes = Bytes(pending().substr(0, length));
    item.entry = entry;
    // Lenient scans pass rejected bytes on as text; join them with the text before.
    if (kind == ScannedItem::Kind::Text && !out.empty() && out.back().kind == ScannedItem::Kind::Text &&
        out.back().offset + out.back().bytes.size() == item.offset)
        out.back().bytes += item.bytes;
    else
        out.push_back(std::move(item));
    start_ += length;
    pendingOffset_ += length;
}

void CommandScanner::reject(const std::string &why, std::vector<ScannedItem> &out)
{
    // Lenient: only the first byte is passed on, as one byte of text, and the next step starts
    // again at the byte after it, so a command can still be found inside the rejected bytes.
    if (mode_ == Mode::Lenient) {
        emit(ScannedItem::Kind::Text, 1, nullptr, out);
        return;
    }
    // Strict: the error item carries up to 8 bytes from the failing position for context, start_
    // is not advanced, and failed_ ends this and every later scan.
    ScannedItem item;
    item.kind = ScannedItem::Kind::Error;
    item.offset = pendingOffset_;
    item.bytes = Bytes(pending().substr(0, 8));
    item.error = "offset " + std::to_string(pendingOffset_) + ": " + why;
    out.push_back(std::move(item));
    failed_ = true;
}

CommandScanner::Step CommandScanner::scanOne(bool atEnd, std::vector<ScannedItem> &out)
{
    const std::string_view pending = this->pending();
    const auto first = static_cast<unsigned char>(pending[0]);
    // A text run ends at the first non-text byte or at the end of what has been fed; text that
    // continues in the next feed call comes out as a separate item.
    if (isText(first)) {
        std::size_t length = 1;
        while (length < pending.size() && isText(static_cast<unsigned char>(pending[length])))
            ++length;
        emit(ScannedItem::Kind::Text, length, nullptr, out);
        return Step::Done;
    }

    // The longest prefix that the bytes match wins; a longer prefix the bytes
    // could still grow into makes the scanner wait.
    const CommandSpec *best = nullptr;
    const CommandSpec *nearest = nullptr; // for the message when nothing matches
    std::size_t nearestLength = 0;
    bool couldGrow = false;
    // For each entry, common counts the leading bytes its prefix shares with pending. nearest
    // keeps the entry sharing the most, for messages. A prefix matched in full is a candidate for
    // best. A prefix that is longer than pending, with all of pending matching it, means more
    // bytes could still complete it.
    for (const CommandSpec &entry : commandTable()) {
        const std::size_t compared = std::min(entry.prefix.size(), pending.size());
        std::size_t common = 0;
        while (common < compared && entry.prefix[common] == pending[common])
            ++common;
        if (common > nearestLength) {
            nearestLength = common;
            nearest = &entry;
        }
        if (common == entry.prefix.size()) {
            if (!best || entry.prefix.size() > best->prefix.size())
                best = &entry;
        } else if (common == pending.size()) {
            couldGrow = true;
        }
    }
    // At the end of the stream no more bytes come, so the best full match, if any, is used instead
    // of waiting. Example: pending 1D 23 with more to come waits, since 1D 23 1D 1B could still
    // follow; after finish it becomes logo select, which then lacks its parameter byte.
    if (couldGrow && !atEnd) {
        bool longerThanBest = false;
        for (const CommandSpec &entry : commandTable())
            if ((!best || entry.prefix.size() > best->prefix.size()) &&
                entry.prefix.size() > pending.size() && entry.prefix.compare(0, pending.size(), pending) == 0)
                longerThanBest = true;
        if (longerThanBest)
            return Step::NeedMore;
    }
    if (best)
        return scanCommand(*best, atEnd, out);
    // Two or more shared bytes mean a known command with a wrong fixed byte or a cut-off end.
    // Example: 1B 63 31 shares 1B 63 with ESC c 0 (1B 63 30) and is reported as not among its
    // parameter values. A lone ESC, GS or US can only still be pending here at the end of the
    // stream, since before that it waits. Any other byte is reported as stray, together with the
    // byte after it.
    if (nearest && nearestLength >= 2)
        reject(describe(*nearest) + ": " + toHex(pending.substr(0, nearest->prefix.size())) +
                   (pending.size() < nearest->prefix.size() ? " (stream ends inside the command)"
                                                            : " is not among its parameter values"),
               out);
    else if (nearest && pending.size() == 1 && (first == 0x1B || first == 0x1D || first == 0x1F))
        reject("stream ends after " + toHex(pending) + " without a command byte", out);
    else
        reject("stray byte " + toHex(pending.substr(0, 1)) +
                   (pending.size() > 1 ? " (followed by " + toHex(pending.substr(1, 1)) + ")" : ""),
               out);
    return Step::Done;
}

CommandScanner::Step CommandScanner::scanCommand(const CommandSpec &entry, bool atEnd,
                                                 std::vector<ScannedItem> &out)
{
    const std::string_view pending = this->pending();
    // head is the prefix plus one byte per parameter; the data, if any, starts there.
    const std::size_t head = entry.prefix.size() + entry.parameters.size();
    if (pending.size() < head) {
        if (!atEnd)
            return Step::NeedMore;
        reject(describe(entry) + " (" + toHex(pending) + "): stream ends before its parameters", out);
        return Step::Done;
    }
    // Each parameter byte must be in its allowed set unless the set is empty; the first value
    // outside the set rejects the whole command.
    for (std::size_t i = 0; i < entry.parameters.size(); ++i) {
        const char value = pending[entry.prefix.size() + i];
        if (!entry.parameters[i].empty() && entry.parameters[i].find(value) == Bytes::npos) {
            reject(describe(entry) + " (" + toHex(pending.substr(0, head)) + "): parameter " +
                       toHex(std::string_view(&value, 1)) + " is not among its values " +
                       toHex(entry.parameters[i]),
                   out);
            return Step::Done;
        }
    }
    // Parameter i as an unsigned number read from pending; only used once the head is known to be
    // complete.
    auto parameter = [&](std::size_t i) -> std::uint64_t {
        return static_cast<unsigned char>(pending[entry.prefix.size() + i]);
    };

    std::uint64_t dataLength = 0;
    switch (entry.data) {
    case DataForm::None:
        break;
    case DataForm::NulTerminated:
    case DataForm::Digits: {
        // The 00 is searched from the first data byte, so a 00 among the parameters does not end
        // the data.
        const std::size_t end = pending.find('\0', head);
        const std::size_t limit = entry.data == DataForm::Digits ? entry.dataSize : maximumTerminatedData;
        if (end == Bytes::npos) {
            // While no 00 has arrived the scanner waits, as long as the data so far fits the
            // limit. Once more bytes than that have come, or the stream has ended, the data is
            // rejected. For Digits the limit is dataSize, so UPC-A waits for at most 11 data
            // bytes.
            if (pending.size() - head <= limit && !atEnd)
                return Step::NeedMore;
            reject(describe(entry) + " (" + toHex(pending.substr(0, head)) + "): data without its closing 00",
                   out);
            return Step::Done;
        }
        // The length includes the 00. Example: UPC-A 1D 6B 00 with 11 digits and a 00 has head 3
        // and dataLength 12, 15 bytes in all.
        dataLength = end - head + 1;
        if (entry.data == DataForm::Digits) {
            const std::string_view digits = pending.substr(head, end - head);
            const bool allDigits =
                std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (digits.size() != entry.dataSize || !allDigits) {
                reject(describe(entry) + " (" + toHex(pending.substr(0, head)) + "): data " + toHex(digits) +
                           " is not " + std::to_string(entry.dataSize) + " digits",
                       out);
                return Step::Done;
            }
        }
        break;
    }
    case DataForm::Counted:
        // Example: CODE128 1D 6B 49 05 takes the 5 bytes that follow.
        dataLength = parameter(entry.parameters.size() - 1);
        break;
    case DataForm::BitImageColumns:
        // Columns are nL + 256 * nH, times 3 bytes when m is 21. Example: 21 40 01 gives 320
        // columns and 960 bytes.
        dataLength = (parameter(1) + 256 * parameter(2)) * (parameter(0) == 0x21 ? 3 : 1);
        break;
    case DataForm::DefinedBitImage:
        // Example: x = 02 and y = 03 give 8 * 2 * 3 = 48 bytes.
        dataLength = 8 * parameter(0) * parameter(1);
        break;
    case DataForm::LogoRecord:
        // Example: planes 02, x 04 and y 03 give 2 * 4 * 8 * 3 = 192 bytes.
        dataLength = parameter(0) * parameter(1) * 8 * parameter(2);
        break;
    case DataForm::Fixed:
        dataLength = entry.dataSize;
        break;
    case DataForm::BitmapFile: {
        // Logo 29 selected (GS # 1D) and then an ESC command reads like the
        // logo bitmap download; only a download has a bitmap file ("BM") next.
        if (const CommandSpec *below = commandBelow(entry);
            below && pending.size() >= head + 2 && pending.compare(head, 2, "BM") != 0) {
            // belowHead is 3 for logo select, so the check looks at the bytes from the 1B on. If
            // they begin a table command of two bytes or more, 1D 23 1D is emitted as logo select
            // and that command is scanned next.
            const std::size_t belowHead = below->prefix.size() + below->parameters.size();
            if (beginsCommand(pending.substr(belowHead)))
                return scanCommand(*below, atEnd, out);
        }
        // The six bytes after the prefix must hold "BM" and the 4-byte little-endian file length.
        // With fewer bytes the scanner waits, or at the end of the stream it rejects.
        if (pending.size() < head + 6) {
            if (!atEnd)
                return Step::NeedMore;
        } else if (pending.compare(head, 2, "BM") == 0) {
            // The length counts the whole file from "BM" on, so it becomes dataLength as it is.
            // Example: 36 00 00 00 gives 54 data bytes after the prefix.
            for (std::size_t i = 0; i < 4; ++i)
                dataLength |= std::uint64_t(static_cast<unsigned char>(pending[head + 2 + i])) << (8 * i);
            if (dataLength >= 14 && dataLength <= maximumBitmapFile)
                break;
        }
        reject(describe(entry) + ": the bytes after " + toHex(entry.prefix) + " are not a bitmap file", out);
        return Step::Done;
    }
    }
    // Waits until all data has arrived. At the end of the stream the message gives the shortfall:
    // for example, a 960-byte bit image with only 900 data bytes fed is 60 bytes short.
    if (pending.size() < head + dataLength) {
        if (!atEnd)
            return Step::NeedMore;
        reject(describe(entry) + " (" + toHex(pending.substr(0, head)) + "): stream ends " +
                   std::to_string(head + dataLength - pending.size()) + " bytes before the end of its data",
               out);
        return Step::Done;
    }
    // The item spans prefix, parameters and data, and its entry points into the table.
    emit(ScannedItem::Kind::Command, head + dataLength, &entry, out);
    return Step::Done;
}

std::string formatStream(std::string_view data)
{
    std::string out;
    // A lenient scan yields no Error items, so every byte of data appears in the output exactly
    // once.
    for (const ScannedItem &item : scanStream(data, CommandScanner::Mode::Lenient)) {
        if (!out.empty())
            out.push_back(' ');
        if (item.kind == ScannedItem::Kind::Command) {
            out += toHex(item.bytes);
            continue;
        }
        // Text: printable runs quoted, other bytes in hex.
        std::size_t i = 0;
        // Text items may hold rejected control bytes and allowed high bytes. Each such byte is
        // written as its own hex token, and each maximal printable run as one quoted token.
        // Example: text 41 42 0A becomes a quoted AB followed by 0A.
        while (i < item.bytes.size()) {
            std::size_t run = i;
            while (run < item.bytes.size() && item.bytes[run] >= 0x20 && item.bytes[run] < 0x7F)
                ++run;
            if (i > 0)
                out.push_back(' ');
            if (run > i) {
                out += quoteText(std::string_view(item.bytes).substr(i, run - i));
                i = run;
            } else {
                out += toHex(item.bytes.substr(i++, 1));
            }
        }
    }
    return out;
}

std::vector<ScannedItem> scanStream(std::string_view data, CommandScanner::Mode mode, ScannerOptions options)
{
    // A fresh scanner gets feed and then finish; in strict mode the result ends at the first Error
    // item, since finish returns nothing once the scanner has failed.
    CommandScanner scanner(mode, std::move(options));
    std::vector<ScannedItem> items = scanner.feed(data);
    std::vector<ScannedItem> rest = scanner.finish();
    items.insert(items.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
    return items;
}

} // namespace zel::sim
