// The account summaries: a bank statement printed sideways on the receipt
// station, in a normal and a wide form, and the paper types each may be
// printed on.
#pragma once

#include "link/bytes.h"
#include "link/prompter.h"
#include "paper_type.h"

#include <vector>

namespace zel {

class PrinterLink;
struct GlobalDefs;

enum class SummaryForm {
    Normal, // "Account Summ.": 69 rows, normal characters, rows 14 dots apart
    Wide,   // "Acct. Summ. Wide": 58 rows, double height, a line feed per row
};

// Whether the form may print on the paper the options show. The models
// that take no two-colour paper print both forms whatever is selected.
bool summaryAllowed(SummaryForm form, const GlobalDefs &defs, PaperTypeOption paper);

// The box shown instead of printing a form the paper does not allow.
Message formatWarning();

// The rows of the form, in the order they go out, each with its row end.
// Row c holds the characters of column c from the bottom line up, each run
// of characters with the same attributes between their on and off commands.
std::vector<Bytes> statementRows(SummaryForm form);

// The bodies: rotation on, the rows, feed, cut, rotation off, ESC @. The
// normal form goes out in 8 writes, the wide one in 65.
void acctSummNorm(PrinterLink &link);
void acctSummWide(PrinterLink &link);

} // namespace zel
