// D3DX's vector and matrix functions, written out in row-vector form.
#include "platform/d3d9/d3dx9.h"

#include <cmath>

namespace
{

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Clamped to 0 to 1 first; NaN gives 0, where a clamp alone would pass it on to the cast.
BYTE ToByte(float channel)
{
    if (!(channel > 0.0f))
    {
        return 0;
    }
    if (channel >= 1.0f)
    {
        return 255;
    }
    // Adding 0.5 before truncating rounds to the nearest byte: 0.5 gives 128 and 0.2 gives 51.
    return static_cast<BYTE>(channel * 255.0f + 0.5f);
}

} // namespace

// Each entry is row `row` of this matrix dotted with column `column` of b. The sum is built in a
// separate product, so a * a works. With row vectors, v * (A * B) applies A first.
D3DXMATRIX D3DXMATRIX::operator*(const D3DXMATRIX& b) const
{
    D3DXMATRIX product;
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
            {
                sum += m[row][k] * b.m[k][column];
            }
            product.m[row][column] = sum;
        }
    }
    return product;
}

// Compares floats exactly: -0.0 equals 0.0, and a NaN entry makes two matrices unequal.
bool D3DXMATRIX::operator==(const D3DXMATRIX& b) const
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            if (m[row][column] != b.m[row][column])
            {
                return false;
            }
        }
    }
    return true;
}

// Unpacks 0xAARRGGBB; for example, 0x80FF0000 gives r 1, g 0, b 0 and a 128/255, about 0.502.
D3DXCOLOR::D3DXCOLOR(D3DCOLOR packed)
    : r(((packed >> 16) & 0xff) / 255.0f), g(((packed >> 8) & 0xff) / 255.0f),
      b((packed & 0xff) / 255.0f), a(((packed >> 24) & 0xff) / 255.0f)
{
}

D3DXCOLOR::operator D3DCOLOR() const
{
    return D3DCOLOR_ARGB(ToByte(a), ToByte(r), ToByte(g), ToByte(b));
}

// The z axis points from eye to at, x = up × z and y = z × x. The last row moves the eye to the
// origin. For eye (0, 0, -5), at the origin and up (0, 1, 0), the axes are (1, 0, 0), (0, 1, 0)
// and (0, 0, 1), and the last row is (0, 0, 5, 1).
D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up)
{
    D3DXVECTOR3 zAxis;
    D3DXVECTOR3 difference = *at - *eye;
    D3DXVec3Normalize(&zAxis, &difference);
    D3DXVECTOR3 xAxis;
    D3DXVec3Cross(&xAxis, up, &zAxis);
    D3DXVec3Normalize(&xAxis, &xAxis);
    D3DXVECTOR3 yAxis;
    D3DXVec3Cross(&yAxis, &zAxis, &xAxis);
    const D3DXVECTOR3 position = *eye;
    *out = D3DXMATRIX(xAxis.x, yAxis.x, zAxis.x, 0.0f, xAxis.y, yAxis.y, zAxis.y, 0.0f, xAxis.z,
                      yAxis.z, zAxis.z, 0.0f, -Dot(xAxis, position), -Dot(yAxis, position),
                      -Dot(zAxis, position), 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixPerspectiveFovLH(D3DXMATRIX* out, float fovY, float aspect, float zNear,
                                       float zFar)
{
    // For fovY π/2, tan(π/4) is 1, so yScale is 1; aspect 2 then gives xScale 0.5. With zNear 1
    // and zFar 10, depth is 10/9: z 1 maps to 0 and z 10 maps to (100/9 - 10/9) / 10 = 1 once
    // divided by w, which is z.
    const float yScale = 1.0f / std::tan(fovY / 2.0f);
    const float xScale = yScale / aspect;
    const float depth = zFar / (zFar - zNear);
    *out = D3DXMATRIX(xScale, 0.0f, 0.0f, 0.0f, 0.0f, yScale, 0.0f, 0.0f, 0.0f, 0.0f, depth, 1.0f,
                      0.0f, 0.0f, -zNear * depth, 0.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationQuaternion(D3DXMATRIX* out, const D3DXQUATERNION* q)
{
    // The identity quaternion (0, 0, 0, 1) gives the identity matrix. A quaternion of another
    // length scales as well as rotates.
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    *out = D3DXMATRIX(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w),
                      0.0f, 2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z),
                      2.0f * (y * z + x * w), 0.0f, 2.0f * (x * z + y * w), 2.0f * (y * z - x * w),
                      1.0f - 2.0f * (x * x + y * y), 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    return out;
}

D3DXMATRIX* D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* out, float yaw, float pitch, float roll)
{
    const float cr = std::cos(roll), sr = std::sin(roll);
    const float cp = std::cos(pitch), sp = std::sin(pitch);
    const float cy = std::cos(yaw), sy = std::sin(yaw);
    // Built as three separate rotations and multiplied in this order, so under row vectors roll
    // acts first and yaw last.
    const D3DXMATRIX rollZ(cr, sr, 0, 0, -sr, cr, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const D3DXMATRIX pitchX(1, 0, 0, 0, 0, cp, sp, 0, 0, -sp, cp, 0, 0, 0, 0, 1);
    const D3DXMATRIX yawY(cy, 0, -sy, 0, 0, 1, 0, 0, sy, 0, cy, 0, 0, 0, 0, 1);
    *out = rollZ * pitchX * yawY;
    return out;
}

D3DXVECTOR4* D3DXVec3Transform(D3DXVECTOR4* out, const D3DXVECTOR3* v, const D3DXMATRIX* m)
{
    // w is 1 so row 4 adds the translation. The result is not divided by w, so after a projection
    // the caller must divide.
    const float in[4] = {v->x, v->y, v->z, 1.0f};
    float result[4];
    for (int column = 0; column < 4; ++column)
    {
        result[column] = in[0] * m->m[0][column] + in[1] * m->m[1][column] +
                         in[2] * m->m[2][column] + in[3] * m->m[3][column];
    }
    *out = D3DXVECTOR4(result[0], result[1], result[2], result[3]);
    return out;
}

D3DXVECTOR3* D3DXVec3Normalize(D3DXVECTOR3* out, const D3DXVECTOR3* v)
{
    // (3, 0, 4) has length 5 and becomes (0.6, 0, 0.8). The new vector is built before *out is
    // assigned, so out may be v, as in LookAtLH's normalise of xAxis.
    const float length = std::sqrt(Dot(*v, *v));
    // A zero vector has no direction; answering zero keeps NaNs out of the scene.
    if (length == 0.0f)
    {
        *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
        return out;
    }
    *out = D3DXVECTOR3(v->x / length, v->y / length, v->z / length);
    return out;
}

D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->y * b->z - a->z * b->y, a->z * b->x - a->x * b->z,
                       a->x * b->y - a->y * b->x);
    return out;
}

D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* out, const D3DXVECTOR3* a, const D3DXVECTOR3* b)
{
    *out = D3DXVECTOR3(a->x + b->x, a->y + b->y, a->z + b->z);
    return out;
}
