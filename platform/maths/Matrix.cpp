/*
 * Builds and combines the 4x4 matrices that move points given as row vectors. A new Matrix starts
 * as the identity, so the rotation, translation and projection builders write just the cells that
 * differ from it. Their results are chained with multiply, undone with inverse, and applied to a
 * point by transformCoord, which divides by the fourth component that a projection fills in.
 * Nothing is shared between calls.
 */
#include "platform/maths/Matrix.h"

#include <cmath>

namespace platform::maths {

Matrix identity() { return Matrix{}; }

Matrix rotationX(float angle) {
    Matrix r;
    const float c = std::cos(angle), s = std::sin(angle);
    // With row vectors this gives y' = y*c - z*s and z' = y*s + z*c, so a quarter turn takes (0,
    // 1, 0) to (0, 0, 1). Swapping the signs of the two sines would turn the other way.
    r.m[1][1] = c;
    r.m[1][2] = s;
    r.m[2][1] = -s;
    r.m[2][2] = c;
    return r;
}

Matrix translation(float x, float y, float z) {
    Matrix t;
    t.m[3][0] = x;
    t.m[3][1] = y;
    t.m[3][2] = z;
    return t;
}

// Order matters: translation(0, 1, 0) followed by a quarter turn about x takes the origin to (0,
// 0, 1), while the reverse order takes it to (0, 1, 0).
Matrix multiply(const Matrix& a, const Matrix& b) {
    Matrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// Cofactor expansion in double precision, so near-singular camera matrices keep their digits.
bool inverse(const Matrix& in, Matrix& result) {
    // The input is copied before anything is written, so in and result may be the same matrix. inv
    // collects the cofactors already transposed.
    double a[16];
    for (int i = 0; i < 16; ++i) a[i] = in.m[i / 4][i % 4];
    double inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // First row times first column of the transposed cofactors. For a diagonal of 2, 1, 1, 1,
    // inv[0] is 1 and det is 2, so the first cell becomes 0.5. Just an exact zero is refused,
    // before result is touched.
    const double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    if (det == 0.0) return false;
    for (int i = 0; i < 16; ++i) result.m[i / 4][i % 4] = static_cast<float>(inv[i] / det);
    return true;
}

// Needs l != r, b != t and zn != zf, as each difference is a divisor. With zn = 1 and zf = 3,
// m[2][2] and m[3][2] are both -1.5: a point at z = -1 gets depth 0, and one at z = -3 gets 3 / 3
// = 1.
Matrix perspectiveOffCenterRH(float l, float r, float b, float t, float zn, float zf) {
    Matrix p;
    p.m[0][0] = 2 * zn / (r - l);
    p.m[1][1] = 2 * zn / (t - b);
    p.m[2][0] = (l + r) / (r - l);
    p.m[2][1] = (t + b) / (t - b);
    p.m[2][2] = zf / (zn - zf);
    p.m[2][3] = -1;
    p.m[3][2] = zn * zf / (zn - zf);
    // Clears the identity's 1, so that w is exactly -z.
    p.m[3][3] = 0;
    return p;
}

Vector3 transformCoord(const Vector3& v, const Matrix& m) {
    float out[4];
    for (int j = 0; j < 4; ++j) out[j] = v.x * m.m[0][j] + v.y * m.m[1][j] + v.z * m.m[2][j] + m.m[3][j];
    // A w of zero would divide by zero; the point is then returned undivided.
    const float w = out[3] == 0 ? 1.0f : out[3];
    return {out[0] / w, out[1] / w, out[2] / w};
}

}  // namespace platform::maths
