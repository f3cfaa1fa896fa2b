#include "registration.h"

namespace zel::usb {

using registry::Removal;
using registry::Script;

const Script &controlRegistrationScript()
{
    static const Script script = {
        {"KvUSB.UsbComm.1",
         {{"", "UsbComm Class"}},
         Removal::Remove,
         {{"CLSID", {{"", "{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}"}}}}},
        {"KvUSB.UsbComm",
         {{"", "UsbComm Class"}},
         Removal::Remove,
         {{"CLSID", {{"", "{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}"}}},
          {"CurVer", {{"", "KvUSB.UsbComm.1"}}}}},
        {"CLSID",
         {},
         Removal::NeverRemove,
         {{"{BE8F8F0D-7214-11D6-A9FB-00D0B7A01BA4}",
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
               {"TypeLib", {{"", "{BE8F8F00-7214-11D6-A9FB-00D0B7A01BA4}"}}},
               {"Version", {{"", "1.0"}}},
           }}}},
    };
    return script;
}

const Script &typeLibraryRegistrationScript()
{
    static const Script script = {
        {"TypeLib",
         {},
         Removal::NeverRemove,
         {{"{BE8F8F00-7214-11D6-A9FB-00D0B7A01BA4}",
           {},
           Removal::Remove,
           {{"1.0",
             {{"", "Quelto USB Control"}},
             Removal::ForceRemove,
             {{"0", {}, Removal::Remove, {{"linux", {{"", "%MODULE%"}}}}},
              {"FLAGS", {{"", "0"}}},
              {"HELPDIR", {{"", "%MODULEDIR%"}}}}}}}}},
        {"Interface",
         {},
         Removal::NeverRemove,
         {{"{BE8F8F0C-7214-11D6-A9FB-00D0B7A01BA4}",
           {{"", "IUsbComm"}},
           Removal::ForceRemove,
           {{"TypeLib", {{"", "{BE8F8F00-7214-11D6-A9FB-00D0B7A01BA4}"}, {"Version", "1.0"}}}}},
          {"{BE8F8F0E-7214-11D6-A9FB-00D0B7A01BA4}",
           {{"", "_IUsbCommEvents"}},
           Removal::ForceRemove,
           {{"TypeLib", {{"", "{BE8F8F00-7214-11D6-A9FB-00D0B7A01BA4}"}, {"Version", "1.0"}}}}}}},
    };
    return script;
}

} // namespace zel::usb
