// The SDL backend of the input layer; only the layer's entry point includes this.
#pragma once

#include "platform/dinput/dinput.h"

// Starts SDL's video and event subsystems (counted, so the window layer's stay up) and makes
// the input object; E_FAIL when SDL cannot start.
HRESULT CreateSdlDirectInput(IDirectInput8W** created);
