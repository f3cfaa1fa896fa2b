/*
 * Builds the two registration scripts once each, as function-local statics, from nested entries of
 * key name, values, removal rule and subkeys. The control script names the class under two ProgIDs
 * and under its class id; the type library script records the library and both interfaces against
 * the library id and version.
 */
#include "registration.h"

#include "com/interfaces.h"
#include "type_library.h"

namespace zel::usb {

using registry::Removal;
using registry::Script;

namespace {

// Read when a script is first built, after every identifier is made.
std::string classId()
{
    return com::formatGuid(CLSID_UsbComm);
}

std::string libraryId()
{
    return com::formatGuid(LIBID_KVUSBLib);
}

const std::string version(typeLibraryVersion);

} // namespace

const Script &controlRegistrationScript()
{
    // Unregistering keeps the CLSID root, marked NeverRemove, but removes the class's own
    // ForceRemove key with its whole subtree.
    static const Script script = {
        {"KvUSB.UsbComm.1", {{"", "UsbComm Class"}}, Removal::Remove, {{"CLSID", {{"", classId()}}}}},
        {"KvUSB.UsbComm",
         {{"", "UsbComm Class"}},
         Removal::Remove,
         {{"CLSID", {{"", classId()}}}, {"CurVer", {{"", "KvUSB.UsbComm.1"}}}}},
        {"CLSID",
         {},
         Removal::NeverRemove,
         {{classId(),
           {{"", "UsbComm Class"}},
           Removal::ForceRemove,
           {
               {"ProgID", {{"", "KvUSB.UsbComm.1"}}},
               {"VersionIndependentProgID", {{"", "KvUSB.UsbComm"}}},
               {"Programmable", {}, Removal::ForceRemove},
               {"InprocServer32", {{"", "%MODULE%"}, {"ThreadingModel", "Apartment"}}},
               {"Control", {}, Removal::ForceRemove},
               {"Insertable", {}, Removal::ForceRemove},
               {"ToolboxBitmap32", {{"", "%MODULE%, 101"}}, Removal::ForceRemove},
               {"MiscStatus", {{"", "0"}}, Removal::Remove, {{"1", {{"", "132497"}}}}},
               {"TypeLib", {{"", libraryId()}}},
               {"Version", {{"", version}}},
           }}}},
    };
    return script;
}

const Script &typeLibraryRegistrationScript()
{
    // The version string is both the subkey under the library id and the Version value under each
    // interface's TypeLib key, so the two always agree.
    static const Script script = {
        {"TypeLib",
         {},
         Removal::NeverRemove,
         {{libraryId(),
           {},
           Removal::Remove,
           {{version,
             {{"", std::string(typeLibraryHelpString)}},
             Removal::ForceRemove,
             {{"0", {}, Removal::Remove, {{"linux", {{"", "%MODULE%"}}}}},
              {"FLAGS", {{"", "0"}}},
              {"HELPDIR", {{"", "%MODULEDIR%"}}}}}}}}},
        {"Interface",
         {},
         Removal::NeverRemove,
         {{com::formatGuid(IID_IUsbComm),
           {{"", "IUsbComm"}},
           Removal::ForceRemove,
           {{"TypeLib", {{"", libraryId()}, {"Version", version}}}}},
          {com::formatGuid(DIID__IUsbCommEvents),
           {{"", "_IUsbCommEvents"}},
           Removal::ForceRemove,
           {{"TypeLib", {{"", libraryId()}, {"Version", version}}}}}}},
    };
    return script;
}

} // namespace zel::usb
