// Row-vector matrix helpers with the conventions the game's drawing code was
// written against: a point p is drawn at p x World x View x Projection, the
// world is left-handed, and depth runs 0..1.
#pragma once

#include "core/vec3.h"

namespace platform {

using ::Vec3;

// m[row][col]; a row vector times the matrix.
struct Matrix {
    float m[4][4];
};

Matrix MatrixIdentity();
Matrix MatrixTranslation(float x, float y, float z);
Matrix MatrixScaling(float sx, float sy, float sz);
Matrix MatrixRotationY(float angle);
Matrix MatrixRotationZ(float angle);
// a x b: first a, then b.
Matrix MatrixMultiply(const Matrix& a, const Matrix& b);
Matrix MatrixLookAtLH(const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix MatrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);

// p x m with w = 1; returns the homogeneous result (x, y, z, w).
struct Vec4 {
    float x, y, z, w;
};
Vec4 TransformPoint(const Vec3& p, const Matrix& m);

}  // namespace platform
