// Interfaces that one build of the control answers besides those every build
// answers: none in the shipped library; the tests' build adds the seam
// through which they put a fake device port in.
#pragma once

#include "com/interfaces.h"

namespace zel::usb {

class UsbComm;

// QueryInterface for an interface the control itself does not know.
com::HRESULT answerBuildInterface(UsbComm &control, const com::IID &iid, void **object);

} // namespace zel::usb
