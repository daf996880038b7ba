#include "sound/wave_resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/fresh_world.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first, as RIFF stores numbers, whatever the byte order of the host.
void PutLe32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One chunk: header, body, and the pad byte after an odd body.
Bytes Chunk(const char* id, uint32_t size, uint8_t fill = 0xAB) {
    // `id` must have at least four characters, which is why "fmt " is written with its space.
    Bytes b(id, id + 4);
    PutLe32(b, size);
    b.insert(b.end(), size, fill);
    // The size written above does not count the pad: a body of 3 takes 8 + 3 + 1 = 12 bytes in the
    // file.
    if (size & 1) b.push_back(0);
    return b;
}

// A chunk header that claims `size` bytes but carries `present` of them.
Bytes ShortChunk(const char* id, uint32_t size, uint32_t present) {
    // Lets a header claim close to 4 GB without that much memory being filled; no pad byte is
    // added either.
    Bytes b(id, id + 4);
    PutLe32(b, size);
    b.insert(b.end(), present, 0xCD);
    return b;
}

// "RIFF", the size of the rest (or `riffSize`), "WAVE", then the chunks.
Bytes Riff(const std::vector<Bytes>& chunks, int64_t riffSize = -1) {
    // The size field is taken from `rest`, so it counts "WAVE" and the chunks but not the first 8
    // bytes. A wider signed type for riffSize leaves -1 free to mean "work it out".
    Bytes rest = {'W', 'A', 'V', 'E'};
    for (const Bytes& c : chunks) rest.insert(rest.end(), c.begin(), c.end());
    Bytes b = {'R', 'I', 'F', 'F'};
    PutLe32(b,
            riffSize >= 0 ? static_cast<uint32_t>(riffSize) : static_cast<uint32_t>(rest.size()));
    b.insert(b.end(), rest.begin(), rest.end());
    return b;
}

// The body is filler, not a real format: these cases turn on the chunk's size, where 14 bytes are
// enough and 13 are not.
Bytes Fmt(uint32_t size = 16, uint8_t fill = 0x11) {
    return Chunk("fmt ", size, fill);
}
Bytes Data(uint32_t size, uint8_t fill = 0x22) {
    return Chunk("data", size, fill);
}

constexpr int64_t NONE = -1;

// A part that is not wanted is passed to the parser as a null pointer, and its expected value is
// then not checked.
struct Case {
    const char* what;
    Bytes bytes;
    bool wantFormat, wantData, wantSize;
    int result;
    int64_t formatAt, dataAt;  // offsets of the bodies found, or NONE
    uint32_t size;
};

// On failure the data pointer and size come back empty, even if a data chunk was passed on the
// way, while a format already found stays. That is why "no data" expects a format at 20 but "no
// fmt" expects nothing at all.
std::vector<Case> Cases() {
    // Layout: 12 bytes of RIFF header, the fmt header at 12 and body at 20 to 35, the data header
    // at 36 and body at 44 to 47, 48 bytes in all.
    const Bytes plain = Riff({Fmt(), Data(4)});
    Bytes cutHeader = plain;
    cutHeader.resize(40);  // inside the "data" header
    Bytes cutBody = plain;
    cutBody.resize(46);  // two of the four sample bytes

    // Offsets are the running sum of headers, bodies and pads. With bext and junk between: 36 + 8
    // + 602 = 646, + 8 + 74 = 728, + 8 = 736 for the data body. With a junk of 3: 36 + 8 + 3 + 1 =
    // 48, + 8 = 56.
    return {
        {"fmt then data", plain, true, true, true, 1, 20, 44, 4},
        {"data before fmt", Riff({Data(6), Fmt()}), true, true, true, 1, 34, 20, 6},
        {"other chunks stepped over", Riff({Fmt(), Chunk("bext", 602), Chunk("junk", 74), Data(8)}),
         true, true, true, 1, 20, 736, 8},
        {"a second fmt is ignored", Riff({Fmt(16, 1), Chunk("junk", 2), Fmt(16, 2), Data(4)}), true,
         true, true, 1, 20, 78, 4},
        {"a second data is ignored", Riff({Data(4), Data(6), Fmt()}), true, true, true, 1, 46, 20,
         4},
        {"odd chunk is followed by a pad byte", Riff({Fmt(), Chunk("junk", 3), Data(4)}), true,
         true, true, 1, 20, 56, 4},
        {"14-byte fmt accepted", Riff({Chunk("fmt ", 14), Data(4)}), true, true, true, 1, 20, 42,
         4},
        {"13-byte fmt fails", Riff({Chunk("fmt ", 13), Data(4)}), true, true, true, 0, NONE, NONE,
         0},
        {"13-byte fmt fails even after data", Riff({Data(4), Chunk("fmt ", 13)}), true, true, true,
         0, NONE, NONE, 0},
        {"13-byte fmt stepped over when the format is not wanted",
         Riff({Chunk("fmt ", 13), Data(4)}), false, true, true, 1, NONE, 42, 4},
        {"only the format wanted stops at the first fmt",
         Riff({Fmt(), ShortChunk("data", 0xFFFFFFF0u, 2)}), true, false, false, 1, 20, NONE, 0},
        {"only the size wanted", plain, false, false, true, 1, NONE, NONE, 4},
        {"a zero-size data, then a real one", Riff({Fmt(), Data(0), Data(4)}), true, true, true, 1,
         20, 52, 4},
        {"only a zero-size data", Riff({Fmt(), Data(0)}), true, true, true, 0, 20, NONE, 0},
        {"no data", Riff({Fmt(), Chunk("junk", 4)}), true, true, true, 0, 20, NONE, 0},
        {"no fmt", Riff({Data(4), Chunk("junk", 4)}), true, true, true, 0, NONE, NONE, 0},
        {"the RIFF size ends before data", Riff({Fmt(), Data(4)}, 4 + 24), true, true, true, 0, 20,
         NONE, 0},
        {"not RIFF",
         [] {
             Bytes b = Riff({Fmt(), Data(4)});
             b[0] = 'X';
             return b;
         }(),
         true, true, true, 0, NONE, NONE, 0},
        {"not WAVE",
         [] {
             Bytes b = Riff({Fmt(), Data(4)});
             // Byte 8 is the W of "WAVE", after the tag and the size field.
             b[8] = 'X';
             return b;
         }(),
         true, true, true, 0, NONE, NONE, 0},
        {"shorter than the RIFF header", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V'}, true,
         true, true, 0, NONE, NONE, 0},
        {"truncated chunk header", cutHeader, true, true, true, 0, 20, NONE, 0},
        {"truncated data body", cutBody, true, true, true, 0, 20, NONE, 0},
        {"truncated fmt body", Riff({ShortChunk("fmt ", 16, 10)}), true, true, true, 0, NONE, NONE,
         0},
        {"a skipped chunk running past the end", Riff({Fmt(), ShortChunk("junk", 0xFFFFFFFFu, 8)}),
         true, true, true, 0, 20, NONE, 0},
        {"a RIFF size past the bytes present, chunks complete", Riff({Fmt(), Data(4)}, 100000),
         true, true, true, 1, 20, 44, 4},
        {"a RIFF size past the bytes present, data missing", Riff({Fmt()}, 100000), true, true,
         true, 0, 20, NONE, 0},
    };
}

}  // namespace

TEST(ParseWaveResource, WalksTheChunks) {
    FreshWorld fresh;
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.what);
        // One system serves the whole list, so messages of an earlier case must not count for this
        // one.
        fresh.system.debugLog.clear();
        // Starting from values that are neither null nor 0 proves that the parser itself clears
        // what it does not find. The pointers are compared, never followed.
        const uint8_t* format = reinterpret_cast<const uint8_t*>(1);
        const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
        uint32_t size = 77;
        const int result = ParseWaveResource(
            &fresh.system, c.bytes.data(), c.bytes.size(), c.wantFormat ? &format : nullptr,
            c.wantData ? &data : nullptr, c.wantSize ? &size : nullptr);
        EXPECT_EQ(result, c.result);
        // Results are addresses inside the case's bytes, so subtracting the start gives the
        // offsets of the table.
        const uint8_t* base = c.bytes.data();
        if (c.wantFormat) {
            if (c.formatAt == NONE)
                EXPECT_EQ(format, nullptr);
            else
                EXPECT_EQ(format - base, c.formatAt);
        }
        if (c.wantData) {
            if (c.dataAt == NONE)
                EXPECT_EQ(data, nullptr);
            else
                EXPECT_EQ(data - base, c.dataAt);
        }
        if (c.wantSize) {
            EXPECT_EQ(size, c.size);
        }
        // The whole log is compared, so a message on success or a second one on failure is an
        // error too.
        EXPECT_EQ(fresh.system.debugLog, c.result ? "" : "Erro no parse do RESOURCE");
    }
}

TEST(ParseWaveResource, ResultsPointIntoTheBytesGiven) {
    FreshWorld fresh;
    // The two fill values differ, so swapped pointers would show. `b` has to outlive both
    // pointers, since they lead into it.
    const Bytes b = Riff({Fmt(16, 0x5A), Data(4, 0x6B)});
    const uint8_t* format;
    const uint8_t* data;
    uint32_t size;
    ASSERT_EQ(ParseWaveResource(&fresh.system, b.data(), b.size(), &format, &data, &size), 1);
    EXPECT_EQ(format[0], 0x5A);
    EXPECT_EQ(data[3], 0x6B);
    // No bytes at all is a plain failure, not a crash.
    EXPECT_EQ(ParseWaveResource(&fresh.system, nullptr, 0, &format, &data, &size), 0);
}

TEST(ParseWaveResource, WithoutASystemReportsOnStandardError) {
    // Has no data chunk, so asking for the size must fail and bring out the message.
    const Bytes b = Riff({Fmt()});
    uint32_t size;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ParseWaveResource(nullptr, b.data(), b.size(), nullptr, nullptr, &size), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Erro no parse do RESOURCE");
}

TEST(LoadWaveResource, FindsEmbeddedWavesWhateverTheCase) {
    FreshWorld fresh;
    for (const char* name : {"WallDown", "WALLDOWN", "walldown"}) {
        SCOPED_TRACE(name);
        const uint8_t* format = nullptr;
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        ASSERT_EQ(LoadWaveResource(&fresh.system, name, &format, &data, &size), 1);
        ASSERT_NE(format, nullptr);
        // Put together from bytes because the pointer need not be aligned; the tag is at offset 0
        // and the channel count at 2.
        EXPECT_EQ(format[0] | (format[1] << 8), 1);  // PCM
        EXPECT_EQ(format[2] | (format[3] << 8), 1);  // mono
        EXPECT_EQ(size, 37664u);
        EXPECT_NE(data, nullptr);
    }
    EXPECT_EQ(fresh.system.debugLog, "");
}

TEST(LoadWaveResource, UnknownNameFailsWithItsMessage) {
    FreshWorld fresh;
    const uint8_t* format = reinterpret_cast<const uint8_t*>(1);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(1);
    uint32_t size = 5;
    EXPECT_EQ(LoadWaveResource(&fresh.system, "Thunder", &format, &data, &size), 0);
    EXPECT_EQ(format, nullptr);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(fresh.system.debugLog, "Erro no LoadResource");
    EXPECT_EQ(LoadWaveResource(&fresh.system, nullptr, nullptr, nullptr, &size), 0);
}
