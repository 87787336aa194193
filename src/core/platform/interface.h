// SPDX-FileCopyrightText: 2026 the Velmora developers <velmora@velmora.nl>
// SPDX-License-Identifier: MIT

#pragma once

#include "core/platform/exception.h"

#include <QUuid>

#include <cstddef>
#include <type_traits>
#include <utility>

/// The identifier written as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", read at compile time.
consteval QUuid InterfaceId(const char (&text)[39])
{
    auto hex = [&text](int from, int digits) {
        unsigned long long value = 0;
        for (int i = from; i < from + digits; ++i) {
            const char c = text[i];
            const int digit = c >= '0' && c <= '9' ? c - '0'
                : c >= 'a' && c <= 'f'             ? c - 'a' + 10
                : c >= 'A' && c <= 'F'             ? c - 'A' + 10
                                                   : throw "not a hexadecimal digit";
            value = value * 16 + unsigned(digit);
        }
        return value;
    };
    return QUuid(uint(hex(1, 8)), ushort(hex(10, 4)), ushort(hex(15, 4)), uchar(hex(20, 2)), uchar(hex(22, 2)),
                 uchar(hex(25, 2)), uchar(hex(27, 2)), uchar(hex(29, 2)), uchar(hex(31, 2)), uchar(hex(33, 2)),
                 uchar(hex(35, 2)));
}

/// Whether `iid` identifies the interface whose identifier is `id`: by address first, as an
/// identifier handed on from the interface's IID (as Supports does) is that very object.
inline bool IsInterface(const QUuid &iid, const QUuid &id)
{
    return &iid == &id || iid == id;
}

/// The root of the reference-counted interfaces. Every interface names its identifier as IID
/// and derives from this one virtually, so that one object implements them all at once.
class IInterface
{
public:
    static constexpr QUuid IID = InterfaceId("{00000000-0000-0000-C000-000000000046}");

    /// The object's implementation of the interface `iid` (to be cast to that interface), or
    /// null when it has none. Counts no reference.
    virtual void *QueryInterface(const QUuid &iid) = 0;
    virtual void AddRef() noexcept = 0;
    virtual void Release() noexcept = 0;

protected:
    virtual ~IInterface() = default;
};

/// A counted reference to an interface; null is a valid value. Calling through a null
/// reference raises an Exception instead of crashing.
template<class I>
class Ref
{
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    /// Takes a new counted reference to `object`.
    explicit Ref(I *object) : object_(object)
    {
        if (object_)
            object_->AddRef();
    }
    template<class J, class = std::enable_if_t<std::is_convertible_v<J *, I *>>>
    Ref(const Ref<J> &other) : Ref(other.get())
    {}
    Ref(const Ref &other) : Ref(other.object_) {}
    Ref(Ref &&other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref &operator=(Ref other) noexcept
    {
        std::swap(object_, other.object_);
        return *this;
    }
    ~Ref()
    {
        if (object_)
            object_->Release();
    }

    I *get() const noexcept { return object_; }
    I *operator->() const
    {
        if (!object_)
            throw Exception(QStringLiteral("Access through a null interface reference"));
        return object_;
    }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    /// Takes over a reference to `object` that its caller has counted already.
    static Ref Adopt(I *object) noexcept
    {
        Ref adopted;
        adopted.object_ = object;
        return adopted;
    }

private:
    I *object_ = nullptr;
};

/// Asks `object` for interface I by its identifier: a counted reference, or null when the
/// object is null or does not implement I. Never raises.
template<class I>
Ref<I> Supports(IInterface *object)
{
    return Ref<I>(object ? static_cast<I *>(object->QueryInterface(I::IID)) : nullptr);
}

template<class I, class J>
Ref<I> Supports(const Ref<J> &object)
{
    return Supports<I>(static_cast<IInterface *>(object.get()));
}

/// Answers a query for Interface with this object, else passes it on to Base. Classes derive
/// from it to implement one interface more than their base does.
template<class Base, class Interface>
class TImplements : public Base, public virtual Interface
{
public:
    using Base::Base;
    void *QueryInterface(const QUuid &iid) override
    {
        if (IsInterface(iid, Interface::IID))
            return static_cast<Interface *>(this);
        return Base::QueryInterface(iid);
    }
};
