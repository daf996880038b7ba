// The pieces a system shows the executor's picture with: scaled on the
// processor into pixel memory it describes, in either channel order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/graphics.h"
#include "platform/gl/gl_executor.h"
#include "platform/sdl/offscreen_gl.h"

using namespace platform;

namespace {

TEST(GlPresent, ScalesIntoPixelMemoryOfAnyPitchInEitherOrder) {
    std::string error;
    const std::unique_ptr<OffscreenGl> gl = OffscreenGl::Create(&error);
    ASSERT_NE(gl, nullptr) << "no offscreen OpenGL context: " << error;
    GlExecutor& executor = gl->Executor();

    constexpr int kW = 1024, kH = 768;
    constexpr size_t kPitch = kW * 4 + 12;  // rows padded, as a window surface's may be
    constexpr uint8_t kUntouched = 0xA5;
    std::vector<uint8_t> rgba(kPitch * kH, kUntouched), bgra(kPitch * kH, kUntouched);
    // Nothing to show before the first frame.
    EXPECT_FALSE(executor.ScaleToPixels(kW, kH, rgba.data(), kPitch, ChannelOrder::Rgba));
    EXPECT_FALSE(executor.DrawToDefaultFramebuffer(kW, kH));

    // A frame of one colour whose channels all differ.
    Device device(PresentParameters{});
    device.Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF204080, 1.0f);
    ASSERT_TRUE(device.BeginScene());
    device.EndScene();
    device.Present();
    executor.Execute(device.LastFrame());

    ASSERT_TRUE(executor.ScaleToPixels(kW, kH, rgba.data(), kPitch, ChannelOrder::Rgba));
    ASSERT_TRUE(executor.ScaleToPixels(kW, kH, bgra.data(), kPitch, ChannelOrder::Bgra));
    std::vector<uint8_t> presented;
    ASSERT_TRUE(executor.ReadPresented(kW, kH, PresentWay::Processor, &presented));
    ASSERT_EQ(presented.size(), size_t{kW} * kH * 4);
    for (int y = 0; y < kH; ++y) {
        const uint8_t* row = rgba.data() + kPitch * y;
        const uint8_t* swapped = bgra.data() + kPitch * y;
        ASSERT_EQ(std::memcmp(row, presented.data() + size_t{kW} * 4 * y, kW * 4), 0)
            << "row " << y;
        for (int x = 0; x < kW; ++x) {
            const uint8_t* p = row + x * 4;
            const uint8_t* q = swapped + x * 4;
            ASSERT_TRUE(q[0] == p[2] && q[1] == p[1] && q[2] == p[0]) << x << ", " << y;
        }
        for (size_t i = kW * 4; i < kPitch; ++i) {
            ASSERT_EQ(row[i], kUntouched) << "padding of row " << y;
            ASSERT_EQ(swapped[i], kUntouched) << "padding of row " << y;
        }
    }
    // 1024 x 768 is 4:3: no bars, the clear colour everywhere.
    EXPECT_EQ(rgba[0], 0x20);
    EXPECT_EQ(rgba[1], 0x40);
    EXPECT_EQ(rgba[2], 0x80);

    // A pitch shorter than a row, or no memory, is refused and writes nothing.
    std::vector<uint8_t> small(size_t{kW} * 4 * kH, kUntouched);
    EXPECT_FALSE(executor.ScaleToPixels(kW, kH, small.data(), kW * 4 - 4, ChannelOrder::Rgba));
    EXPECT_EQ(small[0], kUntouched);
    EXPECT_FALSE(executor.ScaleToPixels(kW, kH, nullptr, kPitch, ChannelOrder::Rgba));
    EXPECT_FALSE(executor.ScaleToPixels(0, kH, rgba.data(), kPitch, ChannelOrder::Rgba));
}

}  // namespace
