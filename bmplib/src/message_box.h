// Message boxes of the batch functions. A host shows them its own way by
// defining, in its program, the C function
//     void KvBmpShowMessage(const char *text, const char *title);
// with the symbol exported (linked with --export-dynamic-symbol). Without one
// the message goes to standard error as "title: text".
#pragma once

namespace kvbmp {

// A box with only an OK button and no owner window.
void showMessage(const char *text, const char *title);

} // namespace kvbmp
