// Inside the Direct3D layer only: what the D3DX objects need to know of the GL device.
#pragma once

#include "platform/d3d9/d3d9.h"

// True when device draws through GL, so GL calls on its context are wanted.
bool IsGLDevice(IDirect3DDevice9* device);
