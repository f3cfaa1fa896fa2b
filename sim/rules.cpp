/*
 * Builds the printer's rules in three ways: from the query table and fixed answers in
 * standardRules, by shifting existing rules in answeredLate, and by reading rule lines in
 * parseRules. splitWords cuts a line into words, and RuleLineReader then reads them left to right
 * with one position into the words. It throws NotationError at the first word it cannot use, and
 * parseRules adds the line number to that message. The same query table backs queryAnswer and
 * setQueryText, which look a code up by linear search.
 */
#include "rules.h"

#include <array>
#include <charconv>

namespace zel::sim {
namespace {

// One query of the table: its code byte, the answer length N counting that code byte, and the
// PrinterIdentity text it reports.
struct QueryField
{
    std::uint8_t code;
    std::size_t length;
    std::string PrinterIdentity::*text;
};

// The queries and their answer lengths N.
constexpr std::array<QueryField, 11> queryFields{{
    {0x23, 12, &PrinterIdentity::serialNumber},
    {0x27, 17, &PrinterIdentity::classModel},
    {0x97, 6, &PrinterIdentity::bootFirmware},
    {0xA3, 6, &PrinterIdentity::flashFirmware},
    {0x83, 10, &PrinterIdentity::receiptLines},
    {0x87, 10, &PrinterIdentity::knifeCuts},
    {0x8B, 10, &PrinterIdentity::slipCharacters},
    {0x8F, 10, &PrinterIdentity::micrReads},
    {0x93, 10, &PrinterIdentity::hoursOn},
    {0xA7, 10, &PrinterIdentity::flashCycles},
    {0xAF, 10, &PrinterIdentity::coverOpenings},
}};

// Words of a rule line: quoted text stays one word, ';' and '|' stand alone.
std::vector<std::string> splitWords(std::string_view line)
{
    // Example: on 1D 49 send "a b" | silent # note gives on, 1D, 49, send, "a b", | and silent.
    // The quotes stay in the word for parseBytes.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    auto flush = [&] {
        if (!word.empty())
            words.push_back(std::move(word));
        word.clear();
    };
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            word.push_back(c);
            // Inside quotes a backslash keeps the next character in the word, so an escaped quote
            // does not end the text.
            if (c == '\\' && i + 1 < line.size())
                word.push_back(line[++i]);
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            word.push_back(c);
            quoted = true;
        } else if (c == '#') {
            // A # starts a comment only outside quotes, and it ends the line.
            break;
        } else if (c == ' ' || c == '\t' || c == '\r') {
            flush();
        } else if (c == ';' || c == '|') {
            flush();
            words.emplace_back(1, c);
        } else {
            word.push_back(c);
        }
    }
    // An open quote at the end of the line is an error rather than a word.
    if (quoted)
        throw NotationError("text without its closing quote");
    flush();
    return words;
}

bool isKeyword(const std::string &word)
{
    // Only these words end a run of bytes. close, reset, hang and up are not listed, so outside a
    // then step they are read as bytes.
    for (const char *keyword : {"on", "after", "send", "silent", "cut", "then", ";", "|"})
        if (word == keyword)
            return true;
    return false;
}

class RuleLineReader
{
public:
    explicit RuleLineReader(std::vector<std::string> words) : words_(std::move(words)) {}

    Rule read()
    {
        // A line must begin with on. The trigger runs up to the first keyword, then one answer
        // follows, and each | adds the next answer in turn.
        expect("on");
        Rule rule;
        rule.trigger = readBytes("a trigger after 'on'");
        rule.answers.push_back(readAnswer());
        while (at("|")) {
            ++position_;
            rule.answers.push_back(readAnswer());
        }
        // readAnswer leaves then silent unread, so it can only come at the end of the line, where
        // it turns repeatLast off.
        if (at("then") && position_ + 1 < words_.size() && words_[position_ + 1] == "silent") {
            position_ += 2;
            rule.repeatLast = false;
        }
        // Any word left over, such as a second then silent, is an error.
        if (position_ != words_.size())
            throw NotationError("unexpected '" + words_[position_] + "'");
        return rule;
    }

private:
    bool at(std::string_view word) const { return position_ < words_.size() && words_[position_] == word; }

    void expect(std::string_view word)
    {
        if (!at(word))
            throw NotationError("expected '" + std::string(word) + "'");
        ++position_;
    }

    Bytes readBytes(const char *what)
    {
        std::string text;
        // Each word is joined with a space after it, so 1D and 49 reach parseBytes as one text.
        while (position_ < words_.size() && !isKeyword(words_[position_]))
            text += words_[position_++] + ' ';
        if (text.empty())
            throw NotationError(std::string("expected ") + what);
        return parseBytes(text);
    }

    std::size_t readNumber(std::string_view suffix)
    {
        if (position_ >= words_.size())
            throw NotationError("expected a number");
        std::string_view word = words_[position_++];
        // A suffix glued to the number is stripped, so 250ms reads as 250. When the suffix stands
        // apart, as in 250 ms, the number is read and the separate ms is skipped below. With an
        // empty suffix nothing is removed and nothing is skipped.
        if (word.size() > suffix.size() && word.substr(word.size() - suffix.size()) == suffix)
            word.remove_suffix(suffix.size());
        std::size_t value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The whole word must be digits, so 12x and -1 both throw.
        if (error != std::errc() || end != word.data() + word.size())
            throw NotationError("'" + std::string(word) + "' is not a number");
        if (!suffix.empty() && at(suffix))
            ++position_;
        return value;
    }

    void readPieces(Answer &answer)
    {
        // The ; that keeps the loop going is consumed at the top of the next round, and each piece
        // needs its own send, as in send 01 ; after 20ms send 02.
        do {
            if (at(";"))
                ++position_;
            AnswerPiece piece;
            if (at("after")) {
                ++position_;
                piece.delay = Milliseconds(readNumber("ms"));
            }
            expect("send");
            piece.bytes = readBytes("bytes after 'send'");
            answer.pieces.push_back(std::move(piece));
        } while (at(";"));
    }

    Answer readAnswer()
    {
        Answer answer;
        // silent leaves the pieces empty, yet cut and a then step may still follow it.
        if (at("silent"))
            ++position_;
        else
            readPieces(answer);
        if (at("cut")) {
            ++position_;
            answer.cutAfter = readNumber("");
        }
        // A then followed by silent is left for read(). A then that is the last word is also left,
        // and read() then rejects it.
        if (at("then") && position_ + 1 < words_.size() && words_[position_ + 1] != "silent") {
            ++position_;
            if (at("after")) {
                ++position_;
                answer.afterDelay = Milliseconds(readNumber("ms"));
            }
            if (at("close"))
                answer.after = AfterAnswer::Close;
            else if (at("reset"))
                answer.after = AfterAnswer::Reset;
            else if (at("hang") && position_ + 1 < words_.size() && words_[position_ + 1] == "up") {
                // hang up is two words: the first is stepped over here and the second by the
                // increment below.
                answer.after = AfterAnswer::HangUp;
                ++position_;
            } else
                throw NotationError("expected 'close', 'reset', 'hang up' or 'silent' after 'then'");
            // Steps past close, reset, or the up of hang up.
            ++position_;
        }
        return answer;
    }

    std::vector<std::string> words_;
    std::size_t position_ = 0;
};

Rule fixedRule(std::string_view trigger, Answer answer)
{
    // A fixed rule has one answer and repeatLast is true, so it answers the same bytes every time.
    return Rule{parseBytes(trigger), {std::move(answer)}, true};
}

} // namespace

Answer Answer::bytes(Bytes data, Milliseconds delay)
{
    Answer answer;
    answer.pieces.push_back(AnswerPiece{delay, std::move(data)});
    return answer;
}

Answer Answer::silence()
{
    return Answer{};
}

std::size_t queryAnswerLength(std::uint8_t code)
{
    for (const QueryField &field : queryFields)
        if (field.code == code)
            return field.length;
    return 0;
}

Bytes queryAnswer(const PrinterIdentity &identity, std::uint8_t code)
{
    for (const QueryField &field : queryFields) {
        if (field.code != code)
            continue;
        Bytes text = identity.*field.text;
        // Example: with N = 6 and text AB, the text becomes AB followed by three blanks, and the
        // answer is the code byte followed by those five characters. Text longer than N - 1 is
        // cut.
        text.resize(field.length - 1, ' ');
        return Bytes(1, static_cast<char>(code)) + text;
    }
    // An unknown code gets an empty answer.
    return {};
}

bool setQueryText(PrinterIdentity &identity, std::uint8_t code, std::string text)
{
    for (const QueryField &field : queryFields)
        if (field.code == code) {
            identity.*field.text = std::move(text);
            return true;
        }
    return false;
}

std::vector<Rule> standardRules(const PrinterIdentity &identity, Milliseconds eraseDelay,
                                const Bytes &micrLine)
{
    std::vector<Rule> rules;
    // There is one rule per table entry, triggered by 1D 49 40 followed by the code. The answer is
    // built here, so later changes to identity do not reach these rules.
    for (const QueryField &field : queryFields)
        rules.push_back(Rule{parseBytes("1D 49 40") + Bytes(1, static_cast<char>(field.code)),
                             {Answer::bytes(queryAnswer(identity, field.code))},
                             true});
    rules.push_back(fixedRule("1D 40 31", Answer::bytes(parseBytes("01"), eraseDelay)));
    rules.push_back(fixedRule("1B 76", Answer::bytes(parseBytes("00"))));
    rules.push_back(fixedRule("1B 77 01", Answer::bytes(parseBytes("00") + micrLine + parseBytes("0D"))));
    return rules;
}

std::vector<Rule> answeredLate(std::vector<Rule> rules, Milliseconds late)
{
    // Only the first piece is shifted: each later piece counts its pause from the piece before, so
    // it moves along with the first. Silent answers have no pieces and keep their afterDelay.
    for (Rule &rule : rules)
        for (Answer &answer : rule.answers)
            if (!answer.pieces.empty())
                answer.pieces.front().delay += late;
    return rules;
}

std::vector<Rule> parseRules(std::string_view text)
{
    std::vector<Rule> rules;
    std::size_t lineNumber = 0;
    // Lines are split at each newline. A trailing newline adds no empty line because the loop ends
    // once the text is used up, and a last line without a newline is still read.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        try {
            std::vector<std::string> words = splitWords(line);
            // Blank lines and comment-only lines yield no words and add no rule.
            if (!words.empty())
                rules.push_back(RuleLineReader(std::move(words)).read());
        } catch (const NotationError &error) {
            // The message is rebuilt with the number of the line, counted from 1.
            throw NotationError("rule line " + std::to_string(lineNumber) + ": " + error.what());
        }
    }
    return rules;
}

} // namespace zel::sim
