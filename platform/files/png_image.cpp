#include "platform/files/png_image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/output_file.h"

namespace platform {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

}  // namespace

bool WritePng(const std::string& path, int w, int h, const uint8_t* rgba, std::string* error) {
    std::string message;
    if (w <= 0 || h <= 0 || rgba == nullptr) {
        SetError(error, path + ": nothing to write");
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    // Encoded in memory first: the file is then written whole, or not at all.
    png_alloc_size_t size = 0;
    bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgba, 0, nullptr) != 0;
    std::string bytes(ok ? size : 0, '\0');
    ok = ok && png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba, 0, nullptr) != 0;
    if (!ok) {
        SetError(error, path + ": " + image.message);
        png_image_free(&image);
        return false;
    }
    png_image_free(&image);
    bytes.resize(size);
    return WriteWholeFile(path, bytes, error != nullptr ? error : &message);
}

bool ReadPng(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGBA;
    rgba->assign(PNG_IMAGE_SIZE(image), 0);
    if (png_image_finish_read(&image, nullptr, rgba->data(), 0, nullptr) == 0) {
        png_image_free(&image);
        rgba->clear();
        return false;
    }
    *w = static_cast<int>(image.width);
    *h = static_cast<int>(image.height);
    return true;
}

}  // namespace platform
