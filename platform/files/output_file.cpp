#include "platform/files/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string Base(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::~OutputFile() {
    Discard();
}

void OutputFile::Discard() {
    if (file_ != nullptr) std::fclose(file_);
    file_ = nullptr;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    temp_.clear();
}

void OutputFile::Fail(const std::string& what) {
    if (failure_.empty()) failure_ = path_ + ": " + what;
}

bool OutputFile::Open(const std::string& path, std::string* error) {
    Discard();
    path_ = path;
    failure_.clear();
    inPlace_ = false;
    auto refuse = [&](const std::string& what) {
        *error = (path.empty() ? std::string("''") : path) + ": " + what;
        return false;
    };
    if (!MayWrite(path, error)) return false;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        // A device, a pipe or a terminal: written where it stands.
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr) return refuse(std::strerror(errno));
        inPlace_ = true;
        target_ = path;
        return true;
    }
    target_ = path;
    if (exists) {
        // Through any symbolic links to the file itself, so that the link stays.
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) == nullptr) return refuse(std::strerror(errno));
        target_ = resolved;
    }
    std::string pattern = Folder(target_) + "/." + Base(target_) + ".XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0) return refuse(std::strerror(errno));
    temp_ = pattern;
    // What a new file would get; an existing one keeps its own.
    mode_t mode = 0;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
#ifdef __EMSCRIPTEN__
        // Emscripten keeps a umask of its own, all bits set from the start,
        // not the process's: a new file gets the usual rw-r--r--.
        mode = 0644;
#else
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
#endif
    }
    ::fchmod(fd, mode);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        ::close(fd);
        Discard();
        return refuse(std::strerror(errno));
    }
    return true;
}

void OutputFile::Write(const void* data, size_t size) {
    if (file_ == nullptr || !failure_.empty() || size == 0) return;
    if (std::fwrite(data, 1, size, file_) != size) Fail(std::strerror(errno));
}

bool OutputFile::Overwrite(uint64_t offset, const void* data, size_t size) {
    if (file_ == nullptr || !failure_.empty()) return false;
    const long end = std::ftell(file_);
    if (end < 0 || std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
    Write(data, size);
    if (std::fseek(file_, end, SEEK_SET) != 0) Fail(std::strerror(errno));
    return failure_.empty();
}

void OutputFile::Flush() {
    if (file_ != nullptr && failure_.empty() && std::fflush(file_) != 0) Fail(std::strerror(errno));
}

bool OutputFile::Commit(std::string* error) {
    if (file_ == nullptr && failure_.empty()) Fail("was never opened");
    if (file_ != nullptr) {
        if (failure_.empty() && std::fflush(file_) != 0) Fail(std::strerror(errno));
        // A full disk may show only when the file's last blocks are written out.
        if (failure_.empty() && !inPlace_ && ::fsync(::fileno(file_)) != 0)
            Fail(std::strerror(errno));
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed) Fail(std::strerror(errno));
    }
    if (failure_.empty() && !inPlace_ && ::rename(temp_.c_str(), target_.c_str()) != 0)
        Fail(std::strerror(errno));
    if (!failure_.empty()) {
        Discard();
        *error = failure_;
        return false;
    }
    temp_.clear();
    return true;
}

bool MayWrite(const std::string& path, std::string* error) {
    auto refuse = [&](const std::string& what) {
        *error = (path.empty() ? std::string("''") : path) + ": " + what;
        return false;
    };
    if (path.empty()) return refuse("an empty file name");
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return refuse("is a folder");
        // A file the user may not write is not replaced either, though its
        // folder would let a new one take its place.
        if (::access(path.c_str(), W_OK) != 0) return refuse(std::strerror(errno));
        return true;
    }
    if (errno != ENOENT) return refuse(std::strerror(errno));
    struct stat lst {};
    if (::lstat(path.c_str(), &lst) == 0) return refuse("a symbolic link to nothing");
    if (::access(Folder(path).c_str(), W_OK | X_OK) != 0) return refuse(std::strerror(errno));
    return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
    OutputFile out;
    if (!out.Open(path, error)) return false;
    out.Write(bytes);
    return out.Commit(error);
}

}  // namespace platform
