// The matrix maths the game's transforms are built from.
#include "platform/draw/math3d.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace platform;

namespace {

TEST(MatrixConventions, HeadingTurnsXTowardsZAndScalingComesFirst) {
    const float halfPi = std::numbers::pi_v<float> / 2;
    // Heading pi/2 points along +z, through RotationY(-heading).
    const Vec4 turned = TransformPoint({1, 0, 0}, MatrixRotationY(-halfPi));
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 1.0f, 1e-6f);
    // Scaling x RotationZ(roll) x RotationY(-heading) x Translation: the
    // point is scaled, rolled, turned, then moved.
    const Matrix world = MatrixMultiply(
        MatrixMultiply(MatrixMultiply(MatrixScaling(2, 2, 2), MatrixRotationZ(halfPi)),
                       MatrixRotationY(-halfPi)),
        MatrixTranslation(10, 20, 30));
    const Vec4 p = TransformPoint({1, 0, 0}, world);
    // (1,0,0) -> (2,0,0) -> rolled onto +y (0,2,0) -> turning keeps y -> +T.
    EXPECT_NEAR(p.x, 10.0f, 1e-5f);
    EXPECT_NEAR(p.y, 22.0f, 1e-5f);
    EXPECT_NEAR(p.z, 30.0f, 1e-5f);
    const Vec4 q = TransformPoint({0, 0, 1}, world);
    // (0,0,2) is untouched by the roll, and heading pi/2 turns +z onto -x.
    EXPECT_NEAR(q.x, 8.0f, 1e-5f);
    EXPECT_NEAR(q.y, 20.0f, 1e-5f);
    EXPECT_NEAR(q.z, 30.0f, 1e-5f);
    EXPECT_FLOAT_EQ(p.w, 1.0f);
}

}  // namespace
