/*
 * Turns a text notation for byte strings into bytes and formats bytes back into that notation.
 * parseBytes runs a Tokenizer over the text. Blanks separate tokens and a '#' at a token's start
 * ends the text. A token is two hex digits, a control code name, quoted text, a 'c' character, a
 * {variable} or a lone printable non-digit, and any token may be followed by *count to repeat it.
 * formatBytes writes runs of three or more printable characters as quoted text and every other
 * byte as two uppercase hex digits, so its output parses back to the same bytes.
 */
#include "byte_notation.h"

#include <array>
#include <charconv>
#include <utility>

namespace zel::sim {
namespace {

struct ControlCodeName
{
    std::string_view name;
    unsigned char value;
};

// The names the command tables of the printer use for single control bytes.
// FF is not among them: a token of two hex digits is always a byte value, so the
// form feed is written 0C.
constexpr std::array<ControlCodeName, 19> controlCodeNames{{
    {"NUL", 0x00}, {"ETX", 0x03}, {"EOT", 0x04}, {"ENQ", 0x05}, {"BEL", 0x07}, {"HT", 0x09},  {"LF", 0x0A},
    {"CR", 0x0D},  {"DLE", 0x10}, {"DC2", 0x12}, {"DC4", 0x14}, {"NAK", 0x15}, {"SYN", 0x16}, {"CAN", 0x18},
    {"EM", 0x19},  {"ESC", 0x1B}, {"FS", 0x1C},  {"GS", 0x1D},  {"US", 0x1F},
}};

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

class Tokenizer
{
public:
    Tokenizer(std::string_view text, const NotationVariables &variables) : text_(text), variables_(variables)
    {}

    Bytes run()
    {
        Bytes out;
        while (true) {
            while (position_ < text_.size() && isBlank(text_[position_]))
                ++position_;
            // A '#' inside quoted text is consumed by readQuoted and never seen here.
            if (position_ >= text_.size() || text_[position_] == '#')
                return out;
            const std::size_t start = position_;
            Bytes token = readToken();
            out += repeated(token, start);
        }
    }

private:
    [[noreturn]] void fail(std::size_t column, const std::string &what) const
    {
        throw NotationError("column " + std::to_string(column + 1) + ": " + what);
    }

    Bytes readToken()
    {
        const char first = text_[position_];
        if (first == '"')
            return readQuoted();
        // The 'c' form takes exactly the one byte between the quotes, even a blank or a quote.
        // "'ab'" does not match and falls through to the word rules, where it is refused.
        if (first == '\'' && position_ + 2 < text_.size() && text_[position_ + 2] == '\'') {
            Bytes one(1, text_[position_ + 1]);
            position_ += 3;
            return one;
        }
        if (first == '{')
            return readVariable();
        std::size_t end = position_;
        // A word ends at a blank or at '*', so "00*4" yields the word "00" and leaves "*4" for
        // repeated().
        while (end < text_.size() && !isBlank(text_[end]) && text_[end] != '*')
            ++end;
        const std::string_view word = text_.substr(position_, end - position_);
        const std::size_t start = position_;
        position_ = end;
        return wordBytes(word, start);
    }

    Bytes wordBytes(std::string_view word, std::size_t column) const
    {
        // Hex is tried first, so "1b" gives 27 and a two-character word made of hex digits is
        // never looked up as a name.
        if (word.size() == 2 && hexDigit(word[0]) >= 0 && hexDigit(word[1]) >= 0)
            return Bytes(1, static_cast<char>(hexDigit(word[0]) * 16 + hexDigit(word[1])));
        for (const ControlCodeName &code : controlCodeNames)
            if (code.name == word)
                return Bytes(1, static_cast<char>(code.value));
        // A lone digit is more likely a hex byte with a digit missing than
        // the character; the character is written '0'.
        if (word.size() == 1 && word[0] > 0x20 && word[0] < 0x7F && !(word[0] >= '0' && word[0] <= '9'))
            return Bytes(word);
        // An empty word only arises when the token starts with '*', as in "*3".
        if (word.empty())
            fail(column, "a repetition needs a token before '*'");
        fail(column, "unknown token '" + std::string(word) + "'");
    }

    Bytes readQuoted()
    {
        const std::size_t start = position_;
        ++position_;
        Bytes out;
        while (position_ < text_.size() && text_[position_] != '"') {
            char c = text_[position_];
            if (c == '\\') {
                if (position_ + 1 >= text_.size() ||
                    (text_[position_ + 1] != '"' && text_[position_ + 1] != '\\'))
                    fail(position_, "only \\\" and \\\\ may follow a backslash");
                // The backslash is skipped and the quote or backslash after it is kept.
                c = text_[++position_];
            }
            out.push_back(c);
            ++position_;
        }
        if (position_ >= text_.size())
            fail(start, "text without its closing quote");
        ++position_;
        return out;
    }

    Bytes readVariable()
    {
        const std::size_t start = position_;
        const std::size_t close = text_.find('}', position_);
        if (close == std::string_view::npos)
            fail(start, "'{' without '}'");
        // The text between the braces is the name; the variable's bytes are used as they are, not
        // parsed as notation.
        const std::string_view name = text_.substr(position_ + 1, close - position_ - 1);
        position_ = close + 1;
        const auto found = variables_.find(name);
        if (found == variables_.end())
            fail(start, "no value for {" + std::string(name) + "}");
        return found->second;
    }

    Bytes repeated(const Bytes &token, std::size_t start)
    {
        if (position_ >= text_.size() || text_[position_] != '*')
            return token;
        ++position_;
        std::size_t end = position_;
        while (end < text_.size() && text_[end] >= '0' && text_[end] <= '9')
            ++end;
        unsigned count = 0;
        // Only digits are scanned, so no sign is accepted. A missing count, an overflow, or more
        // than 1000000 is refused. "'-'*3" gives "---" and "41*0" gives nothing.
        const auto [last, error] = std::from_chars(text_.data() + position_, text_.data() + end, count);
        if (error != std::errc() || last == text_.data() + position_ || count > 1'000'000)
            fail(start, "a repetition needs a count from 0 to 1000000 after '*'");
        position_ = end;
        Bytes out;
        out.reserve(token.size() * count);
        for (unsigned i = 0; i < count; ++i)
            out += token;
        return out;
    }

    std::string_view text_;
    const NotationVariables &variables_;
    std::size_t position_ = 0;
};

bool isQuotable(unsigned char c)
{
    // Printable ASCII, from the blank up to '~'.
    return c >= 0x20 && c < 0x7F;
}

} // namespace

Bytes parseBytes(std::string_view text, const NotationVariables &variables)
{
    return Tokenizer(text, variables).run();
}

std::string toHex(std::string_view data)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 3);
    for (unsigned char c : data) {
        if (!out.empty())
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0F]);
    }
    return out;
}

std::string quoteText(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::string formatBytes(std::string_view data)
{
    std::string out;
    std::size_t i = 0;
    auto separate = [&out] {
        if (!out.empty())
            out.push_back(' ');
    };
    while (i < data.size()) {
        std::size_t run = i;
        while (run < data.size() && isQuotable(static_cast<unsigned char>(data[run])))
            ++run;
        // Runs of fewer than three printable characters go out as hex: "ab" becomes 61 62, while
        // "abc" becomes "abc" in quotes.
        if (run - i >= 3) {
            separate();
            out += quoteText(data.substr(i, run - i));
            i = run;
            continue;
        }
        separate();
        // One byte that is not printable, or is part of a short run, is written as two hex digits.
        out += toHex(data.substr(i, 1));
        ++i;
    }
    return out;
}

} // namespace zel::sim
