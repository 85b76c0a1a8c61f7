// Value types that cross the engine's interfaces: positions, sizes, colours and orientations.
#pragma once

namespace Veltrane
{

// World units, y up, left-handed; an unrotated view looks along +z. Also read as r, g, b colours
// and as pitch, yaw, roll camera rotations in radians.
struct Vector3
{
    float x;
    float y;
    float z;
};

// Stored x, y, z, w; identity is (0, 0, 0, 1).
struct Quaternion
{
    float x;
    float y;
    float z;
    float w;
};

} // namespace Veltrane
