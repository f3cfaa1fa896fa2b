// What the slip jobs' headers name from the layers below: the printer link
// and the program's shared state.
#pragma once

namespace zel {
class PrinterLink;
struct GlobalDefs;
} // namespace zel
