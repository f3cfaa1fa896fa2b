/*
 * Replays a scanned printer stream onto a model page to rebuild what the printer would print, and
 * formats the result for test output. decodeStream scans in strict mode with every high byte
 * allowed as text. It hands text to Paper and turns LF into a line end, and it lets Paper apply
 * every other command before recording it, so a line that a command prints lands ahead of that
 * command in the elements. Paper holds the attributes, justification and station in force and the
 * line being filled. listing later renders the elements through justificationName, lineText and
 * commandBytes, and a scan error stops decoding at once.
 */
#include "stream_decoder.h"

#include "com/codepage.h"
#include "sim/command_grammar.h"

namespace zel::test {
namespace {

using sim::ScannedItem;

// The printer's page as the commands leave it: attributes, justification,
// station and the line being filled.
class Paper
{
public:
    // Lines are appended to the caller's vector through a reference, so the Paper must not outlive
    // the DecodedStream whose elements it fills.
    explicit Paper(std::vector<DecodedElement> &elements) : elements_(elements) {}

    void text(std::string_view characters, std::size_t offset)
    {
        // A line takes its justification, starting attributes and offset from its first text, so
        // commands between later text items change only its runs, never its justification.
        if (line_.text.empty()) {
            line_.justification = justification_;
            line_.attributes = attributes_;
            line_.offset = offset;
        }
        // Adjacent text with unchanged attributes extends the last run: "ab", ESC E 0 (no change),
        // "cd" gives one run {0,4}, while "ab", ESC E 1, "cd" gives {0,2,normal} and
        // {2,2,emphasized}.
        if (!line_.runs.empty() && line_.runs.back().attributes == attributes_)
            line_.runs.back().length += characters.size();
        else
            line_.runs.push_back(AttributeRun{line_.text.size(), characters.size(), attributes_});
        line_.text += characters;
    }

    // Prints the line being filled, empty or not.
    void endLine(std::size_t offset)
    {
        // An empty line takes the state in force at its end and the offset of the byte that ended
        // it, so a bare line end still yields a full element.
        if (line_.text.empty()) {
            line_.justification = justification_;
            line_.attributes = attributes_;
            line_.offset = offset;
        }
        // Station is read when the line ends, so a station select anywhere in the line applies to
        // the whole line.
        line_.station = station_;
        elements_.emplace_back(std::move(line_));
        // The fresh line starts with empty text and no runs, which is what text() and endLine test
        // to find a line's first byte.
        line_ = PrintedLine{};
    }

    // Prints the line being filled when it holds something.
    void flush(std::size_t offset)
    {
        if (!line_.text.empty())
            endLine(offset);
    }

    void command(const ScannedItem &item)
    {
        const std::string_view bytes = item.bytes;
        const std::uint8_t n = item.parameter(0);
        // Toggle commands count 0x01 and the ASCII digit 0x31 as on and every other value as off.
        const bool on = n == 0x01 || n == 0x31;
        // Matched by prefix, so each command is recognised whatever parameters follow; the first
        // matching test wins.
        if (bytes.starts_with(sim::parseBytes("1B 21"))) {
            // ESC ! sets all five flags at once, so it also clears those whose bits are zero: n =
            // 0x18 gives emphasized and double height with small font, double width and underline
            // off.
            attributes_.smallFont = n & 0x01;
            attributes_.emphasized = n & 0x08;
            attributes_.doubleHeight = n & 0x10;
            attributes_.doubleWidth = n & 0x20;
            attributes_.underline = n & 0x80;
        } else if (bytes.starts_with(sim::parseBytes("1D 21"))) {
            // Any nonzero nibble counts: n = 0x11 turns both on, n = 0x01 only double height.
            attributes_.doubleHeight = n & 0x0F;
            attributes_.doubleWidth = n & 0xF0;
        } else if (bytes.starts_with(sim::parseBytes("1B 45"))) {
            attributes_.emphasized = on;
        } else if (bytes.starts_with(sim::parseBytes("1B 2D"))) {
            attributes_.underline = on;
        } else if (bytes.starts_with(sim::parseBytes("1D 42"))) {
            attributes_.reverse = on;
        } else if (bytes.starts_with(sim::parseBytes("1B 49"))) {
            attributes_.italic = on;
        } else if (bytes.starts_with(sim::parseBytes("1B 56"))) {
            attributes_.rotated = on;
        } else if (bytes.starts_with(sim::parseBytes("1B 7B"))) {
            attributes_.upsideDown = on;
        } else if (bytes.starts_with(sim::parseBytes("1B 72"))) {
            attributes_.colour = n;
        } else if (bytes.starts_with(sim::parseBytes("1B 61"))) {
            // 0x01 or 0x31 centres, 0x02 aligns right and any other value aligns left; the change
            // shows from the next line that starts, since text() captures justification only at a
            // line's first text.
            justification_ = n == 0x01 || n == 0x31 ? Justification::Centre
                             : n == 0x02            ? Justification::Right
                                                    : Justification::Left;
        } else if (bytes.starts_with(sim::parseBytes("1B 63 30"))) {
            station_ = n;
        } else if (bytes.starts_with(sim::parseBytes("1B 40"))) {
            // A partly filled line is printed with the old state before the reset; the station is
            // not reset.
            flush(item.offset);
            attributes_ = PrintAttributes{};
            justification_ = Justification::Left;
        } else if (bytes.starts_with(sim::parseBytes("1B 64"))) {
            // Print and feed n lines: the line being filled is the first.
            for (std::uint8_t i = 0; i < n; ++i)
                endLine(item.offset);
        } else if (bytes.starts_with(sim::parseBytes("1B 4A")) || bytes == sim::parseBytes("0C") ||
                   bytes == sim::parseBytes("1B 6D") || bytes.starts_with(sim::parseBytes("1D 56"))) {
            // These print a pending line but, unlike LF or ESC d, never add an empty one.
            flush(item.offset);
        }
    }

private:
    std::vector<DecodedElement> &elements_;
    PrintAttributes attributes_;
    Justification justification_ = Justification::Left;
    std::uint8_t station_ = 0;
    PrintedLine line_;
};

const char *justificationName(Justification justification)
{
    // The final return is reached only by a value outside the three enumerators.
    switch (justification) {
    case Justification::Left:
        return "left";
    case Justification::Centre:
        return "centred";
    case Justification::Right:
        return "right";
    }
    return "";
}

std::string commandBytes(const Bytes &bytes)
{
    // A 40-byte command shows its first 16 bytes in hex followed by " ... (40 bytes)"; 16 bytes or
    // fewer are shown whole.
    constexpr std::size_t shown = 16;
    if (bytes.size() <= shown)
        return sim::toHex(bytes);
    return sim::toHex(bytes.substr(0, shown)) + " ... (" + std::to_string(bytes.size()) + " bytes)";
}

// The bytes Windows-1252 gives no character; a listing shows them in hex.
bool unnamedInCodePage(char byte)
{
    // Converted to unsigned first, since char may be signed and a signed byte would never equal
    // 0x81.
    const auto value = static_cast<unsigned char>(byte);
    return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

// The text in quotes, as UTF-8, with the unnamed bytes in hex between the quoted runs.
std::string quotedCharacters(std::string_view text)
{
    std::string out;
    const auto add = [&out](const std::string &piece) { out += (out.empty() ? "" : " ") + piece; };
    std::size_t start = 0;
    // The loop runs one step past the end so the last run is emitted; each unnamed byte splits the
    // text, so "a", 0x81, "b" becomes quoted a, 81 in hex, quoted b.
    for (std::size_t at = 0; at <= text.size(); ++at) {
        if (at < text.size() && !unnamedInCodePage(text[at]))
            continue;
        // Empty runs between unnamed bytes are skipped, but text with nothing else to show still
        // gets one quoted piece.
        if (at > start || (at == text.size() && out.empty()))
            add(com::textToUtf8(com::bytesToText(sim::quoteText(text.substr(start, at - start)))));
        if (at < text.size())
            add(sim::toHex(text.substr(at, 1)));
        start = at + 1;
    }
    return out;
}

std::string lineText(const PrintedLine &line)
{
    // With one run or none the text is shown once; listing then puts the attributes in the header
    // instead.
    if (line.uniform())
        return quotedCharacters(line.text);
    std::string out;
    for (const AttributeRun &run : line.runs) {
        if (!out.empty())
            out += ' ';
        // Each run is quoted separately and followed by its attributes in braces.
        out += quotedCharacters(std::string_view(line.text).substr(run.start, run.length)) + "{" +
               run.attributes.describe() + "}";
    }
    return out;
}

// Every byte from 80 to FF is a character of the printer's code page.
sim::ScannerOptions codePageText()
{
    sim::ScannerOptions options;
    // The defaults are cleared so the list holds each of the 128 high bytes exactly once.
    options.allowedHighBytes.clear();
    for (int byte = 0x80; byte <= 0xFF; ++byte)
        options.allowedHighBytes.push_back(static_cast<char>(byte));
    return options;
}

} // namespace

std::string PrintAttributes::describe() const
{
    std::string out;
    auto add = [&out](bool on, const char *name) {
        if (!on)
            return;
        if (!out.empty())
            out += ", ";
        out += name;
    };
    add(doubleHeight, "double height");
    add(doubleWidth, "double width");
    add(smallFont, "small font");
    add(emphasized, "emphasized");
    add(underline, "underline");
    add(reverse, "reverse");
    add(italic, "italic");
    add(rotated, "rotated");
    add(upsideDown, "upside down");
    // Colour 0 is treated as no colour and left out of the description.
    if (colour != 0)
        add(true, ("colour " + std::to_string(colour)).c_str());
    return out.empty() ? "normal" : out;
}

std::vector<PrintedLine> DecodedStream::lines() const
{
    // A copy of each line in stream order, with the commands dropped.
    std::vector<PrintedLine> out;
    for (const DecodedElement &element : elements)
        if (const auto *line = std::get_if<PrintedLine>(&element))
            out.push_back(*line);
    return out;
}

std::vector<DecodedCommand> DecodedStream::commands() const
{
    // A copy of each command in stream order, with the lines dropped.
    std::vector<DecodedCommand> out;
    for (const DecodedElement &element : elements)
        if (const auto *command = std::get_if<DecodedCommand>(&element))
            out.push_back(*command);
    return out;
}

std::string DecodedStream::listing() const
{
    std::string out;
    for (const DecodedElement &element : elements) {
        if (const auto *command = std::get_if<DecodedCommand>(&element)) {
            out +=
                "  " + command->name + "  " + commandBytes(command->bytes) + "  (" + command->meaning + ")\n";
            continue;
        }
        // PrintedLine is the variant's only other alternative, so std::get cannot throw here.
        const PrintedLine &line = std::get<PrintedLine>(element);
        out += "| " + std::string(justificationName(line.justification));
        // Mixed lines leave the header without attributes, since lineText then tags each run.
        if (line.uniform())
            out += ", " + line.attributes.describe();
        out += ": " + lineText(line) + "\n";
    }
    // The error comes after all the elements decoded before it.
    if (!ok())
        out += "error: " + error + "\n";
    return out;
}

DecodedStream decodeStream(std::string_view stream)
{
    DecodedStream decoded;
    Paper paper(decoded.elements);
    for (const ScannedItem &item :
         sim::scanStream(stream, sim::CommandScanner::Mode::Strict, codePageText())) {
        switch (item.kind) {
        case ScannedItem::Kind::Text:
            paper.text(item.bytes, item.offset);
            break;
        case ScannedItem::Kind::Command:
            // LF ends the line and, unlike every other command, is not recorded as an element.
            if (item.bytes == sim::parseBytes("0A")) {
                paper.endLine(item.offset);
                break;
            }
            // Applied before it is recorded, so a line it prints stands ahead of it in the
            // elements.
            paper.command(item);
            decoded.elements.emplace_back(DecodedCommand{
                std::string(item.entry->name), std::string(item.entry->meaning), item.bytes, item.offset});
            break;
        case ScannedItem::Kind::Error:
            // Decoding stops at the first error, and a partly filled line is not flushed, so its
            // text appears in no element.
            decoded.error = item.error;
            return decoded;
        }
    }
    // Text after the last line end still becomes a final line.
    paper.flush(stream.size());
    return decoded;
}

} // namespace zel::test
