/*
 * Asks every information query and gathers the answers into one buffer before printing anything,
 * then sends the heading, the title and the gathered lines as separate transmissions, ending with
 * a ten-line feed and the end-of-receipt command.
 */
#include "diagnostics_report.h"

#include "global_defs.h"
#include "link/commands.h"
#include "link/prepared_strings.h"
#include "link/printer_link.h"
#include "query_printer.h"

namespace zel {

void printRemoteDiagnostics(PrinterLink &link, const GlobalDefs &defs)
{
    link.Transmit(cmd::initialize());
    link.Transmit(cmd::selectStation(StationSelect::Receipt));
    // Purged after the setup commands so that input left over from before is not read as the first
    // query's answer.
    link.PurgeInComm();

    Bytes lines;
    for (const PrinterQuery &query : printerQueries()) {
        const Bytes answer = QueryPrinter(link, cmd::printerQuery(query.code), query.answerLength);
        // Each line is the query's label, the part of the answer that answerValue takes by
        // charactersTaken, and a line feed.
        lines += Bytes(query.label) + answerValue(answer, query.charactersTaken) + cmd::lineFeed();
    }

    const PreparedStrings &prepared = preparedStrings();
    const Bytes blankLine = cmd::lineFeed() + cmd::lineFeed();
    link.Transmit(cmd::justify(Justification::Centre, ParameterForm::Digit) + prepared.sDblHigh +
                  defs.sModelName + " Thermal/Impact Printer" + cmd::printMode(PrintMode::Normal) +
                  blankLine);
    link.Transmit(cmd::justify(Justification::Left));
    link.Transmit(prepared.sBoldOn + "Remote Diagnostics" + prepared.sBoldOff + blankLine);
    link.Transmit(lines);
    link.Transmit(cmd::feedLines(10) + cmd::endOfReceipt());
}

} // namespace zel
