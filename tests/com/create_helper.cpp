// Creates an object by class id (or ProgID) in a process of its own and reads
// its DISPID 1. Prints "answer <n>" or "failed <code>" and exits 0 or 1.
#include "com/codepage.h"
#include "com/creation.h"
#include "com/interfaces.h"

#include <cstdio>
#include <string>

using namespace zel::com;

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    CLSID clsid{};
    const auto parsed = parseGuid(argv[1]);
    HRESULT result = parsed ? S_OK : CLSIDFromProgID(utf8ToText(argv[1]), &clsid);
    if (parsed)
        clsid = *parsed;
    IDispatch *object = nullptr;
    if (SUCCEEDED(result))
        result = CoCreateInstance(clsid, nullptr, IID_IDispatch, reinterpret_cast<void **>(&object));
    if (FAILED(result)) {
        std::printf("failed %08x\n", static_cast<unsigned>(result));
        return 1;
    }
    DISPPARAMS none;
    VARIANT answer;
    result = object->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none, &answer, nullptr,
                            nullptr);
    object->Release();
    if (FAILED(result) || answer.vt != VT_I4) {
        std::printf("failed %08x\n", static_cast<unsigned>(result));
        return 1;
    }
    std::printf("answer %d\n", answer.lVal);
    return 0;
}
