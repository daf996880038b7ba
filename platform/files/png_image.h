// Screenshots: 8-bit RGBA pictures written to and read from PNG files, top
// row first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes a w x h RGBA picture (w * h * 4 bytes). False with *error set (when
// error is not null) if the file cannot be written.
bool WritePng(const std::string& path, int w, int h, const uint8_t* rgba, std::string* error);

// Reads any PNG as 8-bit RGBA. False if the file is missing or not a PNG.
bool ReadPng(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgba);

}  // namespace platform
