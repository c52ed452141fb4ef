// Small 3-D maths in the fixed-function pipeline's terms: row vectors, v' = v * M.
//
// Matrices are stored row by row (m[row][column]); the translation sits in the last row.
// Projections follow the clip convention 0 <= z <= w of that pipeline.
#pragma once

#include <cmath>

namespace platform::maths {

struct Vector3 {
    float x = 0, y = 0, z = 0;
};

struct Matrix {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};

Matrix identity();
// Rotation about the x axis by angle radians (y turns towards z for a positive angle).
Matrix rotationX(float angle);
Matrix translation(float x, float y, float z);
Matrix multiply(const Matrix& a, const Matrix& b);  // a then b: v * a * b
// General 4x4 inverse; false (and result untouched) when the matrix is singular.
bool inverse(const Matrix& m, Matrix& result);
// Right-handed off-centre perspective projection (view looks down -z).
Matrix perspectiveOffCenterRH(float left, float right, float bottom, float top, float zNear, float zFar);

// Inline: the water step and the lighting call these per vertex.
inline Vector3 normalize(const Vector3& v) {  // zero stays zero
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length == 0) return v;
    const float k = 1.0f / length;
    return {v.x * k, v.y * k, v.z * k};
}
inline float dot(const Vector3& a, const Vector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Point times matrix with the homogeneous divide.
Vector3 transformCoord(const Vector3& v, const Matrix& m);

}  // namespace platform::maths
