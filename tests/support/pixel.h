// Test helper: a pixel read back from the framebuffer, compared with a little slack for the
// rounding of the GL pipeline, a failure printing the actual value against the expected one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>

// Channels 0 to 255.
struct Pixel
{
    int r, g, b;
};

inline std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ")";
}

// Each channel within slack of the expected one.
inline ::testing::AssertionResult Near(const Pixel& actual, const Pixel& expected, int slack = 2)
{
    if (std::abs(actual.r - expected.r) > slack || std::abs(actual.g - expected.g) > slack ||
        std::abs(actual.b - expected.b) > slack)
    {
        return ::testing::AssertionFailure() << "actual " << actual << " expected " << expected;
    }
    return ::testing::AssertionSuccess();
}
