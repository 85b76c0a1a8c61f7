// A seam for tests: lets a test stand scripted devices in for the real ones behind
// DirectInput8Create. The game never sets it.
#pragma once

#include "platform/dinput/dinput.h"

typedef HRESULT (*DirectInput8CreateFunction)(HINSTANCE instance, DWORD version, REFIID iid,
                                              void** created, void* outer);

// From now on DirectInput8Create calls create instead of making the real object; null restores
// the real one. Returns the override that was in place (null for none).
DirectInput8CreateFunction SetDirectInput8CreateOverride(DirectInput8CreateFunction create);
