// The layer's constants and its one entry point, which hands out the SDL-backed object unless a
// test stood its own in.
#include "platform/dinput/dinput.h"

#include "platform/dinput/dinputoverride.h"
#include "platform/dinput/sdlinput.h"

// Identifiers of this layer's own; nothing outside the process sees them.
const IID IID_IDirectInput8W = {
    0x5d8a1c01, 0x7e21, 0x4b0c, {0x9a, 0x10, 0x44, 0x6f, 0x72, 0x76, 0x61, 0x01}};
const GUID GUID_SysKeyboard = {
    0x5d8a1c02, 0x7e21, 0x4b0c, {0x9a, 0x10, 0x44, 0x6f, 0x72, 0x76, 0x61, 0x02}};
const GUID GUID_SysMouse = {
    0x5d8a1c03, 0x7e21, 0x4b0c, {0x9a, 0x10, 0x44, 0x6f, 0x72, 0x76, 0x61, 0x03}};

const DIDATAFORMAT c_dfDIKeyboard = {sizeof(DIDATAFORMAT), 0, 256};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIDATAFORMAT), 0, sizeof(DIMOUSESTATE2)};

namespace
{
DirectInput8CreateFunction createOverride = nullptr;
}

DirectInput8CreateFunction SetDirectInput8CreateOverride(DirectInput8CreateFunction create)
{
    DirectInput8CreateFunction previous = createOverride;
    createOverride = create;
    return previous;
}

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, REFIID iid, void** created,
                           void* outer)
{
    if (createOverride)
    {
        return createOverride(instance, version, iid, created, outer);
    }
    if (!created)
    {
        return DIERR_INVALIDPARAM;
    }
    *created = nullptr;
    if (!instance || version != 0x0800 || iid != IID_IDirectInput8W || outer)
    {
        return DIERR_INVALIDPARAM;
    }
    IDirectInput8W* input = nullptr;
    HRESULT result = CreateSdlDirectInput(&input);
    if (SUCCEEDED(result))
    {
        *created = input;
    }
    return result;
}
