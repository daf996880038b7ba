// Compares screenshots of the same frames from two builds: for each pair, how
// many pixels differ and what they were and became, the most common first,
// so a change to the renderer can say which pixels it moves and why.
//
//   frame-diff [--map OUT_DIR] [--only RRGGBB:RRGGBB] [--known RRGGBB:RRGGBB]...
//              BEFORE_DIR AFTER_DIR
//
// Every PNG in BEFORE_DIR is paired with the file of the same name in
// AFTER_DIR. --map writes, for each pair that differs, a picture with the
// before frame dimmed and the changed pixels in full: red where the after
// frame is brighter, green where it is darker.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/png_image.h"

namespace fs = std::filesystem;

namespace {

// Packs pixel i of a four-byte-per-pixel image as 0xRRGGBB, the form the %x options parse to:
// bytes 12 34 56 give 0x123456. The fourth byte is left out, so a change in alpha alone does not
// count.
uint32_t RgbAt(const std::vector<uint8_t>& p, size_t i) {
    return (uint32_t{p[i * 4]} << 16) | (uint32_t{p[i * 4 + 1]} << 8) | p[i * 4 + 2];
}

// Unweighted sum of the channels, 0 to 765. Only the order of two sums matters to the map; equal
// sums, such as FF0000 and 0000FF, count as not brighter and come out green.
int Brightness(uint32_t rgb) {
    return static_cast<int>(((rgb >> 16) & 0xFF) + ((rgb >> 8) & 0xFF) + (rgb & 0xFF));
}

}  // namespace

int main(int argc, char** argv) {
    std::string mapDir;
    bool only = false;
    std::vector<std::pair<uint32_t, uint32_t>> known;
    unsigned onlyBefore = 0, onlyAfter = 0;
    std::vector<std::string> dirs;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--map" && i + 1 < argc)
            mapDir = argv[++i];
        else if (a == "--only" && i + 1 < argc)
            only = std::sscanf(argv[++i], "%x:%x", &onlyBefore, &onlyAfter) == 2;
        else if (a == "--known" && i + 1 < argc) {
            unsigned x = 0, y = 0;
            if (std::sscanf(argv[++i], "%x:%x", &x, &y) == 2) known.push_back({x, y});
        } else
            dirs.push_back(a);
    }
    if (dirs.size() != 2) {
        std::fprintf(
            stderr,
            "usage: frame-diff [--map OUT_DIR] [--only RRGGBB:RRGGBB] BEFORE_DIR AFTER_DIR\n");
        return 2;
    }
    for (const std::string& dir : dirs) {
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) {
            std::fprintf(stderr, "frame-diff: %s is not a folder of screenshots\n", dir.c_str());
            return 2;
        }
    }
    std::vector<fs::path> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dirs[0], ec))
        if (entry.path().extension() == ".png") names.push_back(entry.path().filename());
    if (ec) {
        std::fprintf(stderr, "frame-diff: cannot read %s: %s\n", dirs[0].c_str(),
                     ec.message().c_str());
        return 2;
    }
    std::sort(names.begin(), names.end());
    if (!mapDir.empty()) {
        fs::create_directories(mapDir, ec);
        if (ec) {
            std::fprintf(stderr, "frame-diff: cannot make %s: %s\n", mapDir.c_str(),
                         ec.message().c_str());
            return 2;
        }
    }

    double worst = 0, worstOther = 0;
    std::string worstName, worstOtherName;
    size_t pairs = 0, totalDiff = 0, totalPixels = 0;
    std::map<std::pair<uint32_t, uint32_t>, size_t> allChanges;
    for (const fs::path& name : names) {
        int w0, h0, w1, h1;
        std::vector<uint8_t> a, b;
        if (!platform::ReadPng((fs::path(dirs[0]) / name).string(), &w0, &h0, &a) ||
            !platform::ReadPng((fs::path(dirs[1]) / name).string(), &w1, &h1, &b) || w0 != w1 ||
            h0 != h1) {
            std::printf("%s: missing or of another size\n", name.c_str());
            continue;
        }
        const size_t n = static_cast<size_t>(w0) * h0;
        std::map<std::pair<uint32_t, uint32_t>, size_t> changes;
        size_t diff = 0, other = 0;
        std::vector<uint8_t> map(a.size());
        for (size_t i = 0; i < n; ++i) {
            const uint32_t before = RgbAt(a, i), after = RgbAt(b, i);
            for (int k = 0; k < 3; ++k) map[i * 4 + k] = static_cast<uint8_t>(a[i * 4 + k] / 3);
            map[i * 4 + 3] = 255;
            if (before == after) continue;
            ++diff;
            ++changes[{before, after}];
            if (std::find(known.begin(), known.end(), std::make_pair(before, after)) == known.end())
                ++other;
            if (only && (before != onlyBefore || after != onlyAfter)) continue;
            const bool brighter = Brightness(after) > Brightness(before);
            map[i * 4] = brighter ? 255 : 0;
            map[i * 4 + 1] = brighter ? 0 : 255;
            map[i * 4 + 2] = 0;
        }
        ++pairs;
        totalDiff += diff;
        totalPixels += n;
        const double share = 100.0 * static_cast<double>(diff) / static_cast<double>(n);
        if (share > worst) {
            worst = share;
            worstName = name.string();
        }
        const double otherShare = 100.0 * static_cast<double>(other) / static_cast<double>(n);
        if (otherShare > worstOther) {
            worstOther = otherShare;
            worstOtherName = name.string();
        }
        std::printf("%s: %zu of %zu pixels differ (%.3f%%)", name.c_str(), diff, n, share);
        if (!known.empty()) std::printf(", other changes %zu (%.3f%%)", other, otherShare);
        std::vector<std::pair<size_t, std::pair<uint32_t, uint32_t>>> top;
        for (const auto& [change, count] : changes) {
            top.push_back({count, change});
            allChanges[change] += count;
        }
        std::sort(top.rbegin(), top.rend());
        for (size_t k = 0; k < top.size() && k < 4; ++k)
            std::printf("%s %06X->%06X x%zu", k == 0 ? ":" : ",", top[k].second.first,
                        top[k].second.second, top[k].first);
        std::printf("\n");
        if (!mapDir.empty() && diff > 0)
            platform::WritePng((fs::path(mapDir) / name).string(), w0, h0, map.data(), nullptr);
    }
    std::vector<std::pair<size_t, std::pair<uint32_t, uint32_t>>> top;
    for (const auto& [change, count] : allChanges) top.push_back({count, change});
    std::sort(top.rbegin(), top.rend());
    std::printf("pairs %zu, pixels differing %.4f%% overall, worst %.3f%% (%s)\n", pairs,
                totalPixels ? 100.0 * static_cast<double>(totalDiff) / totalPixels : 0.0, worst,
                worstName.c_str());
    if (!known.empty())
        std::printf("other changes than the known: worst %.3f%% (%s)\n", worstOther,
                    worstOtherName.c_str());
    for (size_t k = 0; k < top.size() && k < 10; ++k)
        std::printf("  %06X -> %06X  %zu\n", top[k].second.first, top[k].second.second,
                    top[k].first);
    return 0;
}
