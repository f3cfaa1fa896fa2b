/*
 * Defines the interface identifiers declared in interfaces.h, each parsed from its braced text by
 * guid during static initialization. guid throws on a malformed literal, so every text here must
 * keep the 38-character braced form.
 */
#include "com/interfaces.h"

namespace zel::com {

const IID IID_IUnknown = guid("{00000000-0000-0000-C000-000000000046}");
const IID IID_IDispatch = guid("{00020400-0000-0000-C000-000000000046}");
const IID IID_IClassFactory = guid("{00000001-0000-0000-C000-000000000046}");
const IID IID_IErrorInfo = guid("{1CF2B120-547D-101B-8E65-08002B2BD119}");
const IID IID_ICreateErrorInfo = guid("{22F03340-547D-101B-8E65-08002B2BD119}");
const IID IID_ISupportErrorInfo = guid("{DF0B3D60-548F-101B-8E65-08002B2BD119}");
const IID IID_IConnectionPointContainer = guid("{B196B284-BAB4-101A-B69C-00AA00341D07}");
const IID IID_IConnectionPoint = guid("{B196B286-BAB4-101A-B69C-00AA00341D07}");
const IID IID_IEnumConnections = guid("{B196B287-BAB4-101A-B69C-00AA00341D07}");
const IID IID_IEnumConnectionPoints = guid("{B196B285-BAB4-101A-B69C-00AA00341D07}");
const IID IID_IPropertyNotifySink = guid("{9BFBBC02-EFF1-101A-84ED-00AA00341D07}");

} // namespace zel::com
