// The reference count every object of the Direct3D layer keeps; not part of the layer's calls.
#pragma once

#include "platform/win32/windows.h"

// Implements Interface's AddRef and Release: the object starts with one reference, for its
// creator, and deletes itself when the last is released. Objects are made with new only.
template <typename Interface> class RefCounted : public Interface
{
public:
    DWORD AddRef() override { return ++refs; }

    DWORD Release() override
    {
        const DWORD left = --refs;
        if (left == 0)
        {
            delete this;
        }
        return left;
    }

protected:
    ~RefCounted() override {}

    DWORD refs = 1;
};
