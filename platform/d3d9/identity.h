// Inside the Direct3D layer only: the identity matrix, where every transform and every matrix
// stack starts.
#pragma once

#include "platform/d3d9/d3dx9.h"

inline const D3DXMATRIX identityMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
