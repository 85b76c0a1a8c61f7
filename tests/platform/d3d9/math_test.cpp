// D3DX's vector and matrix functions against values worked out by hand.
#include "platform/d3d9/d3dx9.h"
#include "tests/support/near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

namespace
{

const float s30 = 0.5f;
const float c30 = std::sqrt(3.0f) / 2.0f;
const float r2 = std::sqrt(0.5f);

struct LookAtCase
{
    D3DXVECTOR3 eye, at, up;
    D3DXMATRIX expected;
};

TEST(D3DXMatrix, LookAtLH)
{
    const LookAtCase cases[] = {
        // Looking along +z from (0, 1, -20): only the eye's offset.
        {{0, 1, -20}, {0, 1, -19}, {0, 1, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 20, 1}},
        // Looking along +x from the origin: x maps to view z, z to view -x.
        {{0, 0, 0}, {5, 0, 0}, {0, 1, 0}, {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1}},
        // Looking straight down with up +z: world z is view y, world -y is view z.
        {{0, 10, 0}, {0, 0, 0}, {0, 0, 1}, {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 10, 1}},
        // A long up vector gives the same axes.
        {{0, 1, -20}, {0, 1, -19}, {0, 7, 0}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1, 20, 1}},
    };
    for (const LookAtCase& row : cases)
    {
        D3DXMATRIX m;
        EXPECT_EQ(D3DXMatrixLookAtLH(&m, &row.eye, &row.at, &row.up), &m);
        EXPECT_TRUE(Near(m, row.expected));
    }
}

TEST(D3DXMatrix, PerspectiveFovLH)
{
    // π/4, 1.333, 0.5 to 1000: cot(π/8) = 1 + √2.
    const float y = 1.0f + std::sqrt(2.0f);
    const float q = 1000.0f / 999.5f;
    D3DXMATRIX m;
    D3DXMatrixPerspectiveFovLH(&m, 0.7853982f, 1.333f, 0.5f, 1000.0f);
    EXPECT_TRUE(Near(m, {y / 1.333f, 0, 0, 0, 0, y, 0, 0, 0, 0, q, 1, 0, 0, -0.5f * q, 0}));
    // The near plane lands on depth 0, the far plane on depth 1.
    const D3DXVECTOR3 nearPoint(0, 0, 0.5f), farPoint(0, 0, 1000.0f);
    D3DXVECTOR4 n, f;
    D3DXVec3Transform(&n, &nearPoint, &m);
    D3DXVec3Transform(&f, &farPoint, &m);
    EXPECT_NEAR(n.z / n.w, 0.0f, nearTolerance);
    EXPECT_NEAR(f.z / f.w, 1.0f, nearTolerance);
}

struct QuaternionCase
{
    D3DXQUATERNION q;
    D3DXMATRIX expected;
};

TEST(D3DXMatrix, RotationQuaternion)
{
    const QuaternionCase cases[] = {
        // identity
        {{0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // 90° about y: x goes to -z, z to x
        {{0, r2, 0, r2}, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1}},
        // 90° about z: x goes to y
        {{0, 0, r2, r2}, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        // 180° about x
        {{1, 0, 0, 0}, {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
        // not normalised: used as given
        {{0, 0, 0, 2}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
        {{0, 1, 0, 1}, {-1, 0, -2, 0, 0, 1, 0, 0, 2, 0, -1, 0, 0, 0, 0, 1}},
    };
    for (const QuaternionCase& row : cases)
    {
        D3DXMATRIX m;
        EXPECT_EQ(D3DXMatrixRotationQuaternion(&m, &row.q), &m);
        EXPECT_TRUE(Near(m, row.expected))
            << row.q.x << " " << row.q.y << " " << row.q.z << " " << row.q.w;
    }
}

struct YawPitchRollCase
{
    float yaw, pitch, roll;
    D3DXVECTOR3 input, expected;
};

TEST(D3DXMatrix, RotationYawPitchRollActsRollThenPitchThenYaw)
{
    const float pi = 3.14159265f;
    const YawPitchRollCase cases[] = {
        //  yaw     pitch    roll     input       expected
        {0.0f, 0.0f, 0.0f, {1, 2, 3}, {1, 2, 3}},
        {pi / 2, 0.0f, 0.0f, {0, 0, 1}, {1, 0, 0}},
        {0.0f, pi / 6, 0.0f, {0, 0, 1}, {0, -s30, c30}},
        {0.0f, 0.0f, pi / 2, {1, 0, 0}, {0, 1, 0}},
        {pi / 2, pi / 2, 0.0f, {0, 0, 1}, {0, -1, 0}},
        // roll first: x to y, then pitch 90° takes y to z, then yaw 90° takes z to x
        {pi / 2, pi / 2, pi / 2, {1, 0, 0}, {1, 0, 0}},
        // roll leaves the view direction alone
        {pi / 6, pi / 6, 1.0f, {0, 0, 1}, {s30 * c30, -s30, c30 * c30}},
    };
    for (const YawPitchRollCase& row : cases)
    {
        D3DXMATRIX m;
        D3DXMatrixRotationYawPitchRoll(&m, row.yaw, row.pitch, row.roll);
        D3DXVECTOR4 out;
        EXPECT_EQ(D3DXVec3Transform(&out, &row.input, &m), &out);
        EXPECT_TRUE(Near(D3DXVECTOR3(out.x, out.y, out.z), row.expected))
            << "yaw " << row.yaw << " pitch " << row.pitch << " roll " << row.roll;
        EXPECT_NEAR(out.w, 1.0f, nearTolerance);
    }
}

TEST(D3DXVector, TransformUsesTheFourthRow)
{
    const D3DXMATRIX m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 2, 10, 20, 30, 1);
    const D3DXVECTOR3 v(1, 2, 3);
    D3DXVECTOR4 out;
    D3DXVec3Transform(&out, &v, &m);
    EXPECT_TRUE(Near(D3DXVECTOR3(out.x, out.y, out.z), D3DXVECTOR3(11, 22, 33)));
    EXPECT_FLOAT_EQ(out.w, 7.0f);
}

struct VectorCase
{
    const char* what;
    D3DXVECTOR3 a, b, expected;
};

TEST(D3DXVector, NormalizeCrossAdd)
{
    const VectorCase normalised[] = {
        {"down", {0, -5, 0}, {}, {0, -1, 0}},
        {"3-4-0", {3, 4, 0}, {}, {0.6f, 0.8f, 0}},
        {"unit", {0, 0, 1}, {}, {0, 0, 1}},
        {"zero", {0, 0, 0}, {}, {0, 0, 0}},
    };
    for (const VectorCase& row : normalised)
    {
        D3DXVECTOR3 out;
        EXPECT_EQ(D3DXVec3Normalize(&out, &row.a), &out);
        EXPECT_TRUE(Near(out, row.expected)) << row.what;
    }
    const VectorCase crossed[] = {
        {"x cross y", {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"y cross x", {0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {"general", {1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
        {"parallel", {1, 2, 3}, {2, 4, 6}, {0, 0, 0}},
    };
    for (const VectorCase& row : crossed)
    {
        D3DXVECTOR3 out;
        EXPECT_EQ(D3DXVec3Cross(&out, &row.a, &row.b), &out);
        EXPECT_TRUE(Near(out, row.expected)) << row.what;
    }
    D3DXVECTOR3 sum;
    const D3DXVECTOR3 a(1, 2, 3), b(-1, 0.5f, 10);
    EXPECT_EQ(D3DXVec3Add(&sum, &a, &b), &sum);
    EXPECT_TRUE(Near(sum, D3DXVECTOR3(0, 2.5f, 13)));
    // Output may alias an input.
    D3DXVECTOR3 self(0, 3, 4);
    D3DXVec3Normalize(&self, &self);
    EXPECT_TRUE(Near(self, D3DXVECTOR3(0, 0.6f, 0.8f)));
}

TEST(D3DXColor, PacksAndUnpacksARGB)
{
    EXPECT_EQ(D3DCOLOR(D3DXCOLOR(1, 1, 1, 1)), 0xffffffffu);
    EXPECT_EQ(D3DCOLOR(D3DXCOLOR(1, 0.5f, 0, 0)), 0x00ff8000u);
    EXPECT_EQ(D3DCOLOR(D3DXCOLOR(2, -1, 0, 1)), 0xffff0000u);
    EXPECT_EQ(D3DCOLOR(D3DXCOLOR(NAN, 0.5f, 1, NAN)), 0x000080ffu);
    const D3DXCOLOR ambient(D3DCOLOR(0x00606060));
    EXPECT_FLOAT_EQ(ambient.r, 96.0f / 255.0f);
    EXPECT_FLOAT_EQ(ambient.a, 0.0f);
    EXPECT_EQ(D3DCOLOR_ARGB(0, 0x60, 0x60, 0x60), 0x00606060u);
}

TEST(D3DXMatrixStack, ScaleMultiplyTranslateMultiplyOnTheRight)
{
    ID3DXMatrixStack* stack = nullptr;
    ASSERT_EQ(D3DXCreateMatrixStack(0, &stack), D3D_OK);
    const D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    EXPECT_TRUE(Near(*stack->GetTop(), identity));
    EXPECT_EQ(stack->Pop(), D3DERR_INVALIDCALL) << "the last entry stays";

    // S, then a 90° turn about y, then T: (1, 0, 0) scaled to (2, 0, 0), turned to (0, 0, -2),
    // moved by (-10, 2, 0).
    D3DXMATRIX turn;
    const D3DXQUATERNION q(0, r2, 0, r2);
    D3DXMatrixRotationQuaternion(&turn, &q);
    EXPECT_EQ(stack->Push(), D3D_OK);
    stack->Scale(2, 1, 1);
    stack->MultMatrix(&turn);
    stack->Translate(-10, 2, 0);
    const D3DXMATRIX scale(2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const D3DXMATRIX move(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, 2, 0, 1);
    EXPECT_TRUE(Near(*stack->GetTop(), scale * turn * move));
    const D3DXVECTOR3 corner(1, 0, 0);
    D3DXVECTOR4 out;
    D3DXVec3Transform(&out, &corner, stack->GetTop());
    EXPECT_TRUE(Near(D3DXVECTOR3(out.x, out.y, out.z), D3DXVECTOR3(-10, 2, -2)));

    EXPECT_EQ(stack->Pop(), D3D_OK);
    EXPECT_TRUE(Near(*stack->GetTop(), identity)) << "Pop brings back what Push saved";
    stack->Translate(1, 2, 3);
    stack->LoadIdentity();
    EXPECT_TRUE(Near(*stack->GetTop(), identity));
    EXPECT_EQ(stack->Release(), 0u);
}

} // namespace
