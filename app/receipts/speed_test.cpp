/*
 * Prints the long receipt test. printSpeedTest centres the text, feeds, calls speedTest five times
 * and cuts once. Each copy is the 24-line poem followed by its first stanza again, 28 lines in
 * all. feedsAfter chooses how many line feeds end each line.
 */
#include "speed_test.h"

#include "link/commands.h"
#include "link/printer_link.h"
#include "receipt_text.h"

#include <array>
#include <string_view>

namespace zel {
namespace {

constexpr int copies = 5;
constexpr int stanzaLength = 4;
constexpr int feedsBeforePoem = 3;
constexpr int feedsBeforeCut = 5;
constexpr int feedsAfterLastLine = 4;

constexpr std::array<std::string_view, 24> poem = {
    "'Twas brillig, and the slithy toves",
    "Did gyre and gimble in the wabe;",
    "All mimsy were the borogoves,",
    "And the mome raths outgrabe.",
    "\"Beware the Jabberwock, my son!",
    "The jaws that bite, the claws that catch!",
    "Beware the Jubjub bird, and shun",
    "The frumious Bandersnatch!\"",
    "He took his vorpal sword in hand:",
    "Long time the manxome foe he sought --",
    "So rested he by the Tumtum tree.",
    "And stood awhile in thought.",
    "And as in uffish thought he stood,",
    "The Jabberwock, with eyes of flame,",
    "Came wiffling through the tulgey wood,",
    "And burbled as it came!",
    "One, two! One, two! And through and through",
    "The vorpal blade went snicker-snack!",
    "He left it dead, and with its head",
    "He went galumphing back.",
    "\"And hast thou slain the Jabberwock?",
    "Come to my arms, my beamish boy!",
    "O frabjous day! Callooh! Callay!\"",
    "He chortled in his joy.",
};

// The whole poem, then its first stanza again.
constexpr std::size_t linesPerCopy = poem.size() + stanzaLength;

// A stanza's last line leaves a blank line after it; the copy's last line three.
int feedsAfter(std::size_t line)
{
    if (line + 1 == linesPerCopy)
        return feedsAfterLastLine;
    return (line + 1) % stanzaLength == 0 ? 2 : 1;
}

} // namespace

void speedTest(PrinterLink &link)
{
    for (std::size_t line = 0; line < linesPerCopy; ++line)
        link.Transmit(textLine(poem[line % poem.size()], feedsAfter(line)));
}

void printSpeedTest(PrinterLink &link)
{
    // Centring is set once and holds for all five copies.
    link.Transmit(cmd::justify(Justification::Centre));
    link.Transmit(lineFeeds(feedsBeforePoem));
    for (int copy = 0; copy < copies; ++copy)
        speedTest(link);
    link.Transmit(lineFeeds(feedsBeforeCut));
    link.Transmit(cmd::partialCut());
}

} // namespace zel
