// Screenshots written to PNG and read back.
#include "platform/files/png_image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace platform;

namespace {

TEST(Png, WritesAndReadsBackExactly) {
    std::vector<uint8_t> rgba(7 * 5 * 4);
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + 11);
    const std::string path = testing::TempDir() + "velmarond_png_test.png";
    std::string error;
    ASSERT_TRUE(WritePng(path, 7, 5, rgba.data(), &error)) << error;
    int w = 0, h = 0;
    std::vector<uint8_t> back;
    ASSERT_TRUE(ReadPng(path, &w, &h, &back));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 5);
    EXPECT_EQ(back, rgba);
    std::remove(path.c_str());

    EXPECT_FALSE(WritePng(testing::TempDir() + "no/such/dir/x.png", 7, 5, rgba.data(), &error));
    EXPECT_NE(error.find("no/such/dir/x.png"), std::string::npos) << error;
    EXPECT_FALSE(ReadPng(testing::TempDir() + "velmarond_missing.png", &w, &h, &back));
}

}  // namespace
