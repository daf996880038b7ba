#include "platform/png_image.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

struct File {
    std::FILE* f = nullptr;
    ~File() {
        if (f != nullptr) std::fclose(f);
    }
};

void SetError(std::string* error, const std::string& text) {
    if (error != nullptr) *error = text;
}

}  // namespace

bool WritePng(const std::string& path, int w, int h, const uint8_t* rgba, std::string* error) {
    if (w <= 0 || h <= 0 || rgba == nullptr) {
        SetError(error, path + ": nothing to write");
        return false;
    }
    File file;
    file.f = std::fopen(path.c_str(), "wb");
    if (file.f == nullptr) {
        SetError(error, path + ": " + std::strerror(errno));
        return false;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    const bool ok = png_image_write_to_stdio(&image, file.f, 0, rgba, 0, nullptr) != 0;
    const std::string message = image.message;
    png_image_free(&image);
    // A full disk shows up only when the buffered bytes are flushed.
    const bool closed = std::fclose(file.f) == 0;
    file.f = nullptr;
    if (!ok || !closed) {
        SetError(error, path + ": " + (ok ? std::string(std::strerror(errno)) : message));
        std::remove(path.c_str());
        return false;
    }
    return true;
}

bool ReadPng(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgba) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
    image.format = PNG_FORMAT_RGBA;
    // Four bytes a pixel: an 800 x 600 picture takes 1,920,000. If decoding then fails, the vector
    // is emptied and *w and *h stay untouched; a file that fails at its header leaves all three as
    // they were.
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
