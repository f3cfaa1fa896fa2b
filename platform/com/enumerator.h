// Enumerators over a fixed list of interface references, as IEnumConnections
// and IEnumConnectionPoints hand them out: each item handed out carries a
// reference of its own that the receiver releases.
#pragma once

#include "com/object.h"

#include <algorithm>
#include <new>
#include <type_traits>
#include <vector>

namespace zel::com {

// These overloads give the enumerator one way to AddRef and Release an item, whether the item is a
// CONNECTDATA or a bare pointer.
inline IUnknown *referenceOf(const CONNECTDATA &item)
{
    return item.pUnk;
}
inline IUnknown *referenceOf(IConnectionPoint *item)
{
    return item;
}

template <typename Interface, typename Item> class ListEnumerator final : public Interface
{
public:
    // Takes over one reference of every item.
    explicit ListEnumerator(std::vector<Item> items) : items_(std::move(items)) {}
    // Releases the one reference per item that the list owns; references handed out through Next
    // are the receivers' to release.
    ~ListEnumerator()
    {
        for (const Item &item : items_)
            referenceOf(item)->Release();
    }
    ListEnumerator(const ListEnumerator &) = delete;
    ListEnumerator &operator=(const ListEnumerator &) = delete;

    HRESULT QueryInterface(const IID &iid, void **object) override
    {
        return answerQuery(object, iid == IID_IUnknown || iid == interfaceId() ? this : nullptr);
    }
    ULONG AddRef() override { return references_.add(); }
    ULONG Release() override { return references_.release(this); }

    // fetched may be null only when one item is asked for. Example: with 3 items and 2 already
    // given, Next(2) hands out 1, sets fetched to 1 and returns S_FALSE.
    HRESULT Next(std::uint32_t count, Item *out, std::uint32_t *fetched) override
    {
        if (!out || (count != 1 && !fetched))
            return E_POINTER;
        std::uint32_t given = 0;
        for (; given < count && next_ < items_.size(); ++given, ++next_) {
            out[given] = items_[next_];
            referenceOf(out[given])->AddRef();
        }
        if (fetched)
            *fetched = given;
        return given == count ? S_OK : S_FALSE;
    }
    // Skipping past the end stops at the end and returns S_FALSE.
    HRESULT Skip(std::uint32_t count) override
    {
        const std::size_t left = items_.size() - next_;
        next_ += std::min<std::size_t>(count, left);
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    // The items are copied before the clone is allocated, and references are added only once it
    // exists, so a failure leaves no extra references. The clone starts at the same position.
    HRESULT Clone(Interface **copy) override
    {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        std::vector<Item> copied;
        try {
            copied = items_;
        } catch (const std::bad_alloc &) {
            return E_OUTOFMEMORY;
        }
        auto *clone = new (std::nothrow) ListEnumerator(std::move(copied));
        if (!clone)
            return E_OUTOFMEMORY;
        for (const Item &item : clone->items_)
            referenceOf(item)->AddRef();
        clone->next_ = next_;
        *copy = clone;
        return S_OK;
    }

private:
    // if constexpr picks the id at compile time from the two interfaces this template is used
    // with.
    static const IID &interfaceId()
    {
        if constexpr (std::is_same_v<Interface, IEnumConnections>)
            return IID_IEnumConnections;
        else
            return IID_IEnumConnectionPoints;
    }

    ReferenceCount references_;
    std::vector<Item> items_;
    std::size_t next_ = 0;
};

using ConnectionEnumerator = ListEnumerator<IEnumConnections, CONNECTDATA>;
using ConnectionPointEnumerator = ListEnumerator<IEnumConnectionPoints, IConnectionPoint *>;

} // namespace zel::com
