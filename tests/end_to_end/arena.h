// Test helper: the arena's colours and horizon as the tests read them from the game's pictures.
#pragma once

#include "tests/end_to_end/x11window.h"

#include <cstdlib>

namespace arena
{

using x11window::Image;
using x11window::Pixel;

// The first floor row under the far wall from the running state's starting eye, in a picture
// 600 rows high; it scales with the height.
const int StartHorizonRow = 316;

// The scene's colours under its one light straight down and the ambient light. The normals of
// the scaled meshes are not renormalised, so the floor (scaled 5 in height) gets a fifth of the
// light on top of its ambient share, the unlit wall faces show their ambient yellow, and the
// box and the ball are dark on their sides and bright on top.
inline bool IsFloor(const Pixel& p)
{
    return p.g > 50 && p.r < 30 && p.b < 30;
}
inline bool IsWall(const Pixel& p)
{
    return p.r > 60 && p.g > 60 && std::abs(p.r - p.g) < 20 && p.b < 30;
}
inline bool IsRed(const Pixel& p)
{
    return p.r > 60 && p.g < 30 && p.b < 30;
}
inline bool IsPurple(const Pixel& p)
{
    return p.r > 60 && p.b > 60 && p.g < 30 && std::abs(p.r - p.b) < 40;
}

// The first floor row of a column under the far wall, or -1 when the column does not show the
// wall over the floor.
inline int HorizonRow(const Image& image, int x)
{
    for (int y = 1; y < image.height; ++y)
    {
        if (IsFloor(image.At(x, y)))
        {
            return IsWall(image.At(x, y - 1)) ? y : -1;
        }
    }
    return -1;
}

} // namespace arena
