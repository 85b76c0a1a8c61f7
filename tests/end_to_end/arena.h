// Test helper: the arena's colours and horizon as the tests read them from the game's pictures
// and windows.
#pragma once

#include "tests/end_to_end/x11window.h"

#include <cstdlib>
#include <vector>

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

// The four columns the tests watch in a picture the width given, where 250, 400, 550 and 650 are
// in one 800 wide.
inline std::vector<int> WatchedColumns(int width)
{
    std::vector<int> columns;
    for (int x : {250, 400, 550, 650})
    {
        columns.push_back(x * width / 800);
    }
    return columns;
}

// The rows where the floor starts under the far wall in the four columns watched.
inline std::vector<int> Horizon(const Image& image)
{
    std::vector<int> rows;
    for (int x : WatchedColumns(image.width))
    {
        rows.push_back(HorizonRow(image, x));
    }
    return rows;
}

// The same rows read from those four columns alone of a window the size given, each a capture one
// pixel wide; -1 where a column cannot be read.
inline std::vector<int> ColumnsHorizon(x11window::Display& display, Window window, int width = 800,
                                       int height = 600)
{
    std::vector<int> rows;
    for (int x : WatchedColumns(width))
    {
        const Image column = display.CaptureArea(window, x, 0, 1, height);
        rows.push_back(column.width == 1 ? HorizonRow(column, 0) : -1);
    }
    return rows;
}

} // namespace arena
