// Helpers that every object of the runtime and its servers uses for its
// IUnknown part.
#pragma once

#include "com/interfaces.h"

#include <atomic>

namespace zel::com {

// The references to an object that deletes itself when the last one goes.
class ReferenceCount
{
public:
    ULONG add() { return ++count_; }
    template <typename Object> ULONG release(Object *object)
    {
        const ULONG left = --count_;
        if (left == 0)
            delete object;
        return left;
    }

private:
    std::atomic<ULONG> count_{1};
};

// Answers QueryInterface with the interface pointer, given one more
// reference, or with E_NOINTERFACE and null when the object has no such
// interface (pointer null).
template <typename Interface> HRESULT answerQuery(void **object, Interface *pointer)
{
    if (!object)
        return E_POINTER;
    *object = pointer;
    if (!pointer)
        return E_NOINTERFACE;
    pointer->AddRef();
    return S_OK;
}

} // namespace zel::com
