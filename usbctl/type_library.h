// The control's type library as data: its identifiers, the members of
// IUsbComm with their DISPIDs, types and help strings, the enumerations, and
// how a late-bound call reaches each member.
#pragma once

#include "usb_comm_interface.h"

#include <span>
#include <string_view>

namespace zel::usb {

// How a late-bound call reads, writes or runs a member of IUsbComm.
using PropertyGetter = com::HRESULT (*)(IUsbComm &control, com::VARIANT *result);
using PropertyPutter = com::HRESULT (*)(IUsbComm &control, const com::VARIANT &value);
using MethodCaller = com::HRESULT (*)(IUsbComm &control);

struct MemberInfo
{
    com::DISPID id;
    std::u16string_view name;
    com::VARTYPE type; // of the property; VT_EMPTY for a method
    std::string_view helpString;
    bool hidden;
    PropertyGetter get; // null when there is no get
    PropertyPutter put; // null when there is no put
    MethodCaller call;  // null for a property
};

// IUsbComm's members in DISPID order.
std::span<const MemberInfo> usbCommMembers();
const MemberInfo *memberById(com::DISPID id);
const MemberInfo *memberByName(std::u16string_view name); // without regard to case

struct TypeInfoText
{
    std::string_view name;
    std::string_view helpString;
};

// The library, its interfaces, class, enumerations and the event method, in that order.
std::span<const TypeInfoText> typeLibraryTexts();

struct EnumerationMember
{
    std::string_view type;
    std::string_view name;
    std::int32_t value;
};
std::span<const EnumerationMember> enumerationMembers();

constexpr com::DISPID DISPID_OnComm = 1;
constexpr std::uint16_t typeLibraryMajor = 1;
constexpr std::uint16_t typeLibraryMinor = 0;
constexpr com::LCID typeLibraryLocale = 0x0409;

} // namespace zel::usb
