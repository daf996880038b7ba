#include <gtest/gtest.h>
#include <spawn.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files/resources.h"
#include "support/run_sim.h"

extern char** environ;

namespace {

// Samples are 16 bits wide, so bytesPerSecond is rate x channels x 2: BARRIER has 22050 x 2 x 2 =
// 88200, and its 176400 data bytes last 2 seconds.
struct Expected {
    const char* name;
    uint16_t channels;
    uint32_t rate;
    uint32_t bytesPerSecond;
    uint32_t dataBytes;
    bool extraChunks;  // "bext" (602) and "junk" (74) before "data"
};

// Names are in the capitals the resource table uses; lower-cased with ".wav" added they are the
// file names, so BANG is bang.wav.
const Expected TABLE[] = {
    {"BANG", 1, 44100, 88200, 17604, false},       {"BARRIER", 2, 22050, 88200, 176400, false},
    {"ENTER", 1, 32000, 64000, 4608000, true},     {"GRAB", 1, 44100, 88200, 85552, false},
    {"PELLETS", 2, 22050, 88200, 176400, true},    {"PTERO", 2, 22050, 88200, 176400, true},
    {"PTEROGONE", 1, 44100, 88200, 50298, false},  {"WALLDOWN", 1, 44100, 88200, 37664, false},
    {"WALLSAWAY", 1, 22050, 44100, 203498, false}, {"WELCOME", 2, 22050, 88200, 176400, true},
};

// The top byte is made unsigned before the shift, because as an int a byte of 0x80 or more would
// be shifted into the sign bit.
uint32_t Le32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// `body` is an offset from the start of the resource, past the 8-byte chunk header; `size` leaves
// out the header and any pad byte.
struct ChunkInfo {
    std::string id;
    size_t body;
    uint32_t size;
};

// Every chunk in order; stops (and reports it) at one that runs past the end.
std::vector<ChunkInfo> Chunks(const platform::Resource& r, bool* complete) {
    std::vector<ChunkInfo> chunks;
    // The walk starts after "RIFF", the 4-byte size and "WAVE".
    size_t at = 12;
    *complete = false;
    // One to seven bytes left over end the loop with `at` short of the size, and a missing last
    // pad byte leaves it one past; either way `complete` ends up false.
    while (at + 8 <= r.size) {
        const uint32_t n = Le32(r.data + at + 4);
        if (at + 8 + n > r.size) return chunks;
        chunks.push_back({std::string(reinterpret_cast<const char*>(r.data + at), 4), at + 8, n});
        // Chunks start on even offsets, so an odd body is followed by a pad byte its size does not
        // count: n = 3 moves on by 8 + 3 + 1 = 12.
        at += 8 + n + (n & 1);
    }
    *complete = at == r.size;
    return chunks;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers have
// to check the size or the contents.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// The chunk must come from Chunks on the same resource, which has checked that it lies inside the
// bytes. The copy avoids reading int16_t at an unaligned address and takes the bytes in the
// machine's own order, so it needs a little-endian host.
std::vector<int16_t> Samples(const platform::Resource& r, const ChunkInfo& data) {
    std::vector<int16_t> s(data.size / 2);
    std::memcpy(s.data(), r.data + data.body, s.size() * 2);
    return s;
}

}  // namespace

TEST(SoundResources, TheTenWavesAreEmbeddedAsTheTableGivesThem) {
    std::map<std::string, const platform::Resource*> found;
    // The table has no count; an entry with a null name ends it.
    for (const platform::Resource* r = platform::ResourceTable(); r->name != nullptr; ++r)
        found[r->name] = r;
    EXPECT_EQ(found.size(), 10u);

    for (const Expected& e : TABLE) {
        SCOPED_TRACE(e.name);
        // Must stop the test here: found[] on a missing name would insert a null pointer, and the
        // next line would follow it.
        ASSERT_EQ(found.count(e.name), 1u);
        const platform::Resource& r = *found[e.name];
        ASSERT_GE(r.size, 12u);
        EXPECT_EQ(std::memcmp(r.data, "RIFF", 4), 0);
        EXPECT_EQ(std::memcmp(r.data + 8, "WAVE", 4), 0);
        // The RIFF size counts what comes after the tag and the size field itself, hence the 8.
        EXPECT_EQ(Le32(r.data + 4), r.size - 8);

        bool complete;
        const std::vector<ChunkInfo> chunks = Chunks(r, &complete);
        EXPECT_TRUE(complete);
        std::vector<std::string> ids;
        for (const ChunkInfo& c : chunks) ids.push_back(c.id);
        const std::vector<std::string> order =
            e.extraChunks ? std::vector<std::string>{"fmt ", "bext", "junk", "data"}
                          : std::vector<std::string>{"fmt ", "data"};
        // The fixed places used below (1, 2, front and back) hold good only once the order is
        // known, so a mismatch ends the test.
        ASSERT_EQ(ids, order);
        if (e.extraChunks) {
            EXPECT_EQ(chunks[1].size, 602u);
            EXPECT_EQ(chunks[2].size, 74u);
        }

        const ChunkInfo& fmt = chunks.front();
        ASSERT_EQ(fmt.size, 16u);
        const uint8_t* f = r.data + fmt.body;
        EXPECT_EQ(Le16(f), 1);  // PCM
        EXPECT_EQ(Le16(f + 2), e.channels);
        EXPECT_EQ(Le32(f + 4), e.rate);
        EXPECT_EQ(Le32(f + 8), e.bytesPerSecond);
        // Bytes per sample frame, 2 for mono and 4 for stereo; the field after it is the bits per
        // sample.
        EXPECT_EQ(Le16(f + 12), e.channels * 2);
        EXPECT_EQ(Le16(f + 14), 16);
        EXPECT_EQ(chunks.back().size, e.dataBytes);

        // Audible, and never at full scale, where it would have clipped. The
        // sounds leave room for each other, so each peaks well under full scale,
        // but none lower than -24 dBFS.
        const std::vector<int16_t> s = Samples(r, chunks.back());
        int peak = 0;
        // Taken as int, -32768 has the magnitude 32768, which then fails the upper limit as a
        // clipped sample should.
        for (int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
        // 32767 / 16 is 2047 in whole numbers, and a sixteenth of full scale is about -24 dB.
        EXPECT_GT(peak, 32767 / 16);
        EXPECT_LT(peak, 32767);
    }
}

TEST(SoundResources, TheBackgroundTrackLoopsWithoutAClick) {
    const std::span<const uint8_t> bytes = platform::LoadResource("Enter");
    ASSERT_FALSE(bytes.empty());
    const platform::Resource r{"ENTER", bytes.data(), bytes.size()};
    bool complete;
    const std::vector<ChunkInfo> chunks = Chunks(r, &complete);
    ASSERT_FALSE(chunks.empty());
    const std::vector<int16_t> s = Samples(r, chunks.back());
    ASSERT_GT(s.size(), 2u);
    double meanStep = 0;
    for (size_t i = 1; i < s.size(); ++i) meanStep += std::abs(s[i] - s[i - 1]);
    meanStep /= static_cast<double>(s.size() - 1);
    // From the last sample back to the first is a step like any other.
    EXPECT_LT(std::abs(s.front() - s.back()), 4 * meanStep);
}

TEST(SoundResources, EmbeddedBytesAreTheCommittedFiles) {
    for (const Expected& e : TABLE) {
        SCOPED_TRACE(e.name);
        std::string file = e.name;
        std::transform(file.begin(), file.end(), file.begin(), ::tolower);
        const std::string bytes =
            ReadFile(std::string(VELMAROND_SOURCE_DIR) + "/resources/" + file + ".wav");
        // Found by the file's own name too: the case does not matter.
        for (const char* name : {e.name, file.c_str()}) {
            const std::span<const uint8_t> r = platform::LoadResource(name);
            ASSERT_EQ(bytes.size(), r.size());
            EXPECT_EQ(std::memcmp(bytes.data(), r.data(), r.size()), 0);
        }
    }
    // A name not in the table, or part of one, has no bytes.
    for (const char* name : {"Thunder", "", "Ban", "Bang.wav", "BangX"})
        EXPECT_TRUE(platform::LoadResource(name).empty()) << name;
    EXPECT_TRUE(platform::LoadResource(nullptr).empty());
}

namespace {

bool OnPath(const char* program) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::string dirs = path;
    size_t start = 0;
    // `<=` lets an empty last entry have its turn; after the last one, start is size + 1 and the
    // loop ends.
    while (start <= dirs.size()) {
        // find gives npos, the largest size_t, when no colon is left, and min turns that into the
        // end of the string.
        const size_t end = std::min(dirs.find(':', start), dirs.size());
        const std::string candidate = dirs.substr(start, end - start) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

TEST(SoundResources, TheGeneratorRemakesTheCommittedFilesByteForByte) {
#ifndef VELMAROND_MAKE_SOUNDS
    GTEST_SKIP() << "make-sounds is not part of this build";
#else
    if (!OnPath("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed (scripts/deps)";
    const TempDir temp;  // removed however the test ends
    const std::string dir = temp.path.string();

    ASSERT_EQ(RunProgram({VELMAROND_MAKE_SOUNDS, dir}), 0);
    // Counted because the loop would pass without checking anything if the folder were empty.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        ++files;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const std::string made = ReadFile(entry.path().string());
        const std::string committed =
            ReadFile(std::string(VELMAROND_SOURCE_DIR) + "/resources/" + name);
        // A made file with no committed counterpart reads as empty here, so a wrong name fails.
        EXPECT_FALSE(committed.empty());
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of sound; ENTER
        // alone has 4608000 data bytes.
        EXPECT_TRUE(made == committed);
    }
    EXPECT_EQ(files, 10);

    EXPECT_EQ(RunProgram({VELMAROND_MAKE_SOUNDS}), 2);  // usage
#endif
}

namespace {

// Runs make-sounds into `outDir` with its scratch folder under `tmpDir` and, when
// fileLimit is not 0, no file larger than that many bytes (a full disk, as the
// writer sees it); its exit status, or -1.
int RunMakeSounds(const std::string& outDir, const std::string& tmpDir, rlim_t fileLimit) {
#ifndef VELMAROND_MAKE_SOUNDS
    (void)outDir, (void)tmpDir, (void)fileLimit;
    return -1;
#else
    // Forked by hand, not through RunProgram, so that the file limit and TMPDIR change in the
    // child and not in the test process.
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // Going over the limit raises SIGXFSZ, whose default action kills the process and would
        // give -1 here. The case expects 1, so the generator has to survive the signal and report
        // the failed write.
        if (fileLimit != 0) {
            const rlimit limit{fileLimit, fileLimit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
        }
        setenv("TMPDIR", tmpDir.c_str(), 1);
        execl(VELMAROND_MAKE_SOUNDS, VELMAROND_MAKE_SOUNDS, outDir.c_str(),
              static_cast<char*>(nullptr));
        // Reached when execl fails. 126 and 127 differ from the 1 the cases expect, so a failed
        // setup cannot pass for a failed write, and _exit leaves the parent's copied buffers and
        // exit handlers alone.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    // With an error code, a missing folder gives an empty list instead of an exception; the case
    // without an output folder depends on it.
    std::error_code error;
    for (const auto& e : std::filesystem::directory_iterator(dir, error))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Whatever stops it, make-sounds leaves no half-written file and no file of its
// own behind, and touches nothing that was there before except by replacing a
// wave file it has written whole.
TEST(SoundResources, TheGeneratorLeavesNoHalfWrittenFileWhenItCannotWrite) {
#ifndef VELMAROND_MAKE_SOUNDS
    GTEST_SKIP() << "make-sounds is not part of this build";
#else
    namespace fs = std::filesystem;
    const bool root = geteuid() == 0;
    struct Case {
        const char* name;
        // Prepares `out` inside the case's folder; false when the case cannot run here.
        std::function<bool(const std::string& out)> prepare;
        rlim_t fileLimit;
        int status;
    };
    // One file the generator has no business with and one stale file under a name it writes, so
    // both kinds of damage would show.
    const auto withOldFiles = [](const std::string& out) {
        fs::create_directories(out);
        std::ofstream(out + "/keep.txt") << "not a sound";
        std::ofstream(out + "/barrier.wav") << "an old barrier line";
    };
    const Case cases[] = {
        {"a folder that does not exist", [](const std::string&) { return true; }, 0, 1},
        {"a read-only folder",
         [&](const std::string& out) {
             withOldFiles(out);
             chmod(out.c_str(), 0555);
             return !root;  // root writes there all the same
         },
         0, 1},
        {"a target that is a folder",
         [&](const std::string& out) {
             withOldFiles(out);
             // A file cannot be put in place of a folder, and the file inside shows whether the
             // folder was cleared to make room.
             fs::create_directories(out + "/bang.wav");
             std::ofstream(out + "/bang.wav/inside") << "mine";
             return true;
         },
         0, 1},
        {"a disk that fills up at the second file",
         [&](const std::string& out) {
             // bang.wav takes 44 header bytes + 17604 = 17648, under the limit of 65536;
             // barrier.wav needs 44 + 176400 = 176444 and is cut off.
             withOldFiles(out);
             return true;
         },
         64 * 1024, 1},
        {"a target that is a link to /dev/full",
         [&](const std::string& out) {
             withOldFiles(out);
             // Linux's /dev/full opens normally but fails writes with "no space left"; where it
             // does not exist, the case is passed over.
             fs::create_symlink("/dev/full", out + "/bang.wav");
             return fs::exists("/dev/full");
         },
         0, 1},
    };

    std::set<std::string> waves;
    for (const Expected& e : TABLE) {
        std::string file = e.name;
        std::transform(file.begin(), file.end(), file.begin(), ::tolower);
        waves.insert(file + ".wav");
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // mkdtemp writes the final name over the X's, so this has to be a writable array.
        char dirTemplate[] = "/tmp/velmarond-write-XXXXXX";
        ASSERT_NE(mkdtemp(dirTemplate), nullptr);
        const std::string dir = dirTemplate;
        // Cleans up at the end of each round, also after `continue` or a failed ASSERT, which
        // returns from the test.
        struct RemoveDir {
            std::string path;
            ~RemoveDir() {
                std::error_code ignored;
                // Gives back the write permission the read-only case took away, without which the
                // files inside could not be removed. The error is ignored because some cases have
                // no such folder.
                fs::permissions(path + "/out", fs::perms::owner_all, ignored);
                fs::remove_all(path, ignored);
            }
        } removeDir{dir};
        const std::string out = dir + "/out";
        const std::string tmp = dir + "/tmp";
        fs::create_directories(tmp);
        if (!c.prepare(out)) continue;

        const bool existed = fs::exists(out);
        std::map<std::string, std::string> before;
        // The status is taken without following links: reading through the link to /dev/full would
        // never end, since the device supplies zeros without limit.
        for (const std::string& name : Entries(out))
            if (fs::is_regular_file(fs::symlink_status(out + "/" + name)))
                before[name] = ReadFile(out + "/" + name);

        EXPECT_EQ(RunMakeSounds(out, tmp, c.fileLimit), c.status);

        EXPECT_EQ(fs::exists(out), existed);
        EXPECT_TRUE(Entries(tmp).empty());  // espeak-ng's scratch folder is gone
        for (const std::string& name : Entries(out)) {
            // Nothing of its own but finished wave files.
            const bool old = before.count(name) != 0 || name == "bang.wav";
            // bang.wav is let through by name because in two cases it is a folder or a link, which
            // the snapshot of regular files leaves out.
            EXPECT_TRUE(old || waves.count(name) != 0) << name;
        }
        for (const auto& [name, bytes] : before) {
            // A file it did not make is never touched; an old wave file is either
            // kept whole or replaced by a whole new one.
            const std::string now = ReadFile(out + "/" + name);
            if (waves.count(name) == 0 || now == bytes) {
                EXPECT_EQ(now, bytes) << name;
            } else {
                EXPECT_EQ(now, ReadFile(std::string(VELMAROND_SOURCE_DIR) + "/resources/" + name))
                    << name;
            }
        }
        if (fs::is_symlink(out + "/bang.wav")) {
            // Written through the link to the device, which is full: the link
            // and the device stay as they were.
            EXPECT_TRUE(fs::is_character_file("/dev/full"));
            EXPECT_EQ(fs::read_symlink(out + "/bang.wav"), "/dev/full");
        } else if (fs::is_directory(out + "/bang.wav")) {
            EXPECT_EQ(ReadFile(out + "/bang.wav/inside"), "mine");
        }
        if (c.fileLimit != 0) {
            // The first file fitted and is whole; the second did not and is the old one.
            EXPECT_EQ(ReadFile(out + "/bang.wav"),
                      ReadFile(std::string(VELMAROND_SOURCE_DIR) + "/resources/bang.wav"));
            EXPECT_EQ(ReadFile(out + "/barrier.wav"), "an old barrier line");
        }
    }
#endif
}
