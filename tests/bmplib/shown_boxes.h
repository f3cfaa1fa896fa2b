// The bitmap library's message boxes as a test program catches them: linking
// kvbmp_shown_boxes defines and exports the host hook the library looks for.
#pragma once

#include <string>
#include <vector>

namespace zel::test {

struct Box
{
    std::string text;
    std::string title;
    friend bool operator==(const Box &, const Box &) = default;
};

// Every box shown so far, oldest first; a test clears it as it likes.
std::vector<Box> &boxes();

} // namespace zel::test
