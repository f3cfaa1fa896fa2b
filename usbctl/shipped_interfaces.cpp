/*
 * Answers every build-interface query, whatever the interface id, through answerQuery with a null
 * object.
 */
#include "build_interfaces.h"
#include "com/object.h"

namespace zel::usb {

com::HRESULT answerBuildInterface(UsbComm &, const com::IID &, void **object)
{
    return com::answerQuery<com::IUnknown>(object, nullptr);
}

} // namespace zel::usb
