// The control's type library as data: the members of IUsbComm with their
// DISPIDs and help strings, how a late-bound call reaches each member, and
// what its registration names.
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
    std::string_view helpString;
    PropertyGetter get; // null when there is no get
    PropertyPutter put; // null when there is no put
    MethodCaller call;  // null for a property
};

// IUsbComm's members in DISPID order.
std::span<const MemberInfo> usbCommMembers();
const MemberInfo *memberById(com::DISPID id);
const MemberInfo *memberByName(std::u16string_view name); // without regard to case

constexpr com::DISPID DISPID_OnComm = 1;
constexpr std::string_view typeLibraryVersion = "1.0";
constexpr std::string_view typeLibraryHelpString = "Quelto USB Control";

} // namespace zel::usb
