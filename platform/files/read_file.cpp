#include "platform/files/read_file.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace platform {

ReadResult ReadSmallFile(const std::string& path, size_t maxBytes, std::string* text,
                         std::string* why) {
    text->clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        if (errno == ENOENT) return ReadResult::Missing;
        *why = std::strerror(errno);
        return ReadResult::Failed;
    }
    struct stat st {};
    if (::fstat(::fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        *why = "is a folder";
        return ReadResult::Failed;
    }
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        if (text->size() + n > maxBytes) {
            std::fclose(f);
            text->clear();
            return ReadResult::TooLarge;
        }
        text->append(buf, n);
    }
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed) {
        *why = std::strerror(err);
        text->clear();
        return ReadResult::Failed;
    }
    return ReadResult::Read;
}

}  // namespace platform
