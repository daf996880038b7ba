// Writes the pixels of a PNG as a C++ source file that defines the window's
// icon (platform/sdl/window_icon.h), so that the game carries its icon in
// itself and needs no PNG decoder or file at run time:
//   embed-icon IN.png OUT.cpp
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/png_image.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: embed-icon IN.png OUT.cpp\n");
        return 2;
    }
    int w = 0;
    int h = 0;
    std::vector<uint8_t> rgba;
    if (!platform::ReadPng(argv[1], &w, &h, &rgba)) {
        std::fprintf(stderr, "embed-icon: %s is not a PNG\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << "// The window's icon, " << w << " x " << h << " RGBA, written by embed-icon from\n// "
        << argv[1] << ".\n#include \"platform/sdl/window_icon.h\"\n\nnamespace platform {\n\n"
        << "const int kWindowIconWidth = " << w << ";\nconst int kWindowIconHeight = " << h
        << ";\nconst unsigned char kWindowIconRgba[] = {";
    for (size_t i = 0; i < rgba.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << static_cast<int>(rgba[i]) << ",";
    out << "\n};\n\n}  // namespace platform\n";
    out.close();
    if (!out) {
        std::fprintf(stderr, "embed-icon: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
