// Test helper: vectors and matrices compared within a small tolerance, a failure printing the
// actual value against the expected one.
#pragma once

#include "engine/types.h"
#include "platform/d3d9/d3dx9.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

// How far an element may lie from the expected one.
const float nearTolerance = 1e-5f;

namespace near_detail
{

inline std::string Show(const D3DXMATRIX& m)
{
    std::ostringstream out;
    for (int row = 0; row < 4; ++row)
    {
        out << (row ? " | " : "");
        for (int column = 0; column < 4; ++column)
        {
            out << m.m[row][column] << (column < 3 ? " " : "");
        }
    }
    return out.str();
}

template <typename Vector>
::testing::AssertionResult NearVector(const Vector& actual, const Vector& expected)
{
    if (std::fabs(actual.x - expected.x) > nearTolerance ||
        std::fabs(actual.y - expected.y) > nearTolerance ||
        std::fabs(actual.z - expected.z) > nearTolerance)
    {
        return ::testing::AssertionFailure()
               << "actual (" << actual.x << ", " << actual.y << ", " << actual.z << ") expected ("
               << expected.x << ", " << expected.y << ", " << expected.z << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace near_detail

// Every element within nearTolerance of the expected one.
inline ::testing::AssertionResult Near(const D3DXMATRIX& actual, const D3DXMATRIX& expected)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            if (std::fabs(actual.m[row][column] - expected.m[row][column]) > nearTolerance)
            {
                return ::testing::AssertionFailure()
                       << "actual   " << near_detail::Show(actual) << "\nexpected "
                       << near_detail::Show(expected);
            }
        }
    }
    return ::testing::AssertionSuccess();
}

// Each of x, y and z within nearTolerance of the expected one.
inline ::testing::AssertionResult Near(const D3DXVECTOR3& actual, const D3DXVECTOR3& expected)
{
    return near_detail::NearVector(actual, expected);
}
inline ::testing::AssertionResult Near(const Veltrane::Vector3& actual,
                                       const Veltrane::Vector3& expected)
{
    return near_detail::NearVector(actual, expected);
}
