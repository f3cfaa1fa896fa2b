/*
 * Appends lines to the window-free status list, replaces a line from the back of the list, and
 * writes an error as three lines, with the number spaced as Str() spaces it.
 */
#include "status_list.h"

#include <algorithm>

namespace zel::imaging {

void StatusLines::replaceLine(const std::string &old, const std::string &line)
{
    // Searching in reverse finds the last matching line, not the first.
    const auto found = std::find(lines.rbegin(), lines.rend(), old);
    if (found == lines.rend())
        lines.push_back(line);
    else
        *found = line;
}

std::string vbStr(long long number)
{
    // For example, 53 gives " 53" and -5 gives "-5".
    return number < 0 ? std::to_string(number) : " " + std::to_string(number);
}

void ShowError(StatusList &status, std::string_view module, std::string_view procedure, long number,
               std::string_view description)
{
    status.add("Internal Error");
    status.add(std::string(procedure) + " In " + std::string(module));
    status.add("Error: " + vbStr(number) + ", " + std::string(description));
}

} // namespace zel::imaging
