// The maker's and the OEM partner's texts that the samples print: name,
// address, telephone numbers, slogan. One place, so every sample prints the
// same contact data.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zel::maker {

inline constexpr std::string_view name = "Zel";
inline constexpr std::string_view slogan = "Printing that keeps business moving";
inline constexpr std::string_view street = "1200 Harbor Point Way";
inline constexpr std::string_view suite = "Suite 300";
inline constexpr std::string_view town = "Port Alden Falls";
inline constexpr std::string_view state = "Oregon";
inline constexpr std::string_view postcode = "97301";
inline constexpr std::string_view telephone = "+1 503 555 0142";
inline constexpr std::string_view fax = "+1 503 555 0143";
inline constexpr std::string_view telephoneNorthAmerica = "1-800-555-0142";
inline constexpr std::string_view telephoneEurope = "+44 20 7946 0321";

// The web addresses printed under the legacy colorization sample, in double
// width: at most 22 characters each.
inline constexpr std::string_view webAddress = "www.zel.example";
inline constexpr std::string_view webAddressColour = "colour.zel.example";

// The OEM partner's name, and the country line its bar code carries.
inline constexpr std::string_view partnerName = "Morvan-Delkart";
inline constexpr std::string_view partnerCountry = "Germany 1 2 3 4 5";

// "Port Alden Falls, Oregon 97301".
std::string townLine();
// The three-line address block under the name on the two-colour samples.
std::array<std::string, 3> addressBlock();
// "Tel. +1 503 555 0142".
std::string telephoneLine();
// Name, street, town line and telephone joined by " - ": 78 characters.
std::string oneLineContact();

} // namespace zel::maker
