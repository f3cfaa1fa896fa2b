/*
 * Builds the composite contact lines from the maker constants, so the town line is assembled in
 * one place and reused by the address block and the one-line contact.
 */
#include "maker_texts.h"

namespace zel::maker {

std::string townLine()
{
    return std::string(town) + ", " + std::string(state) + " " + std::string(postcode);
}

std::array<std::string, 3> addressBlock()
{
    return {std::string(street), std::string(suite), townLine()};
}

std::string telephoneLine()
{
    return "Tel. " + std::string(telephone);
}

std::string oneLineContact()
{
    const std::string separator = " - ";
    return std::string(name) + separator + std::string(street) + separator + townLine() + separator +
           std::string(telephone);
}

} // namespace zel::maker
