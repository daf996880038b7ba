// A file the program writes, written so that nothing is ever left half-done
// and nothing that was not ours is ever removed: the bytes go to a temporary
// file beside the target, which replaces the target only once every byte is
// written and the file is closed. A target that is not a regular file (a
// device such as /dev/null, a pipe, a terminal) is written in place instead,
// and never replaced. Every write and the close are checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Without Commit, the temporary file is removed and the target left as it was.
    ~OutputFile();

    // Prepares to write `path`. False with *error ("PATH: what is wrong") when
    // it cannot be: an empty name, a folder, a folder that is missing or not
    // ours to write, a file that is not ours to write (it is never replaced).
    bool Open(const std::string& path, std::string* error);
    // Appends bytes; the first failure is kept and reported by Commit.
    void Write(const void* data, size_t size);
    void Write(const std::string& text) { Write(text.data(), text.size()); }
    // Overwrites bytes already written (for a header whose sizes come last).
    // Only where the target can seek; false where it cannot (a pipe).
    bool Overwrite(uint64_t offset, const void* data, size_t size);
    // Pushes what is buffered to the file, so that a reader sees every byte
    // written so far (for a temporary file: once it is renamed).
    void Flush();
    // Writes out, closes, and puts the file in place. False with *error.
    bool Commit(std::string* error);
    // Gives the file up: the temporary file is removed, the target left as it was.
    void Discard();

    const std::string& Path() const { return path_; }
    // The first failure so far ("PATH: what is wrong"), empty while all is well.
    const std::string& Failure() const { return failure_; }
    bool InPlace() const { return inPlace_; }

  private:
    void Fail(const std::string& what);

    std::string path_;    // what the user named
    std::string target_;  // where it goes (symbolic links followed)
    std::string temp_;    // the temporary file, in the target's folder
    std::FILE* file_ = nullptr;
    bool inPlace_ = false;
    std::string failure_;  // the first failure, empty while all is well
};

// Whether `path` may be written, without touching it: a file the user may
// write (a device or a pipe too), or a new file in a folder the user may
// write. False with *error ("PATH: what is wrong"): an empty name, a folder,
// a symbolic link to nothing, a file or a folder that is not the user's to
// write, a folder that is missing.
bool MayWrite(const std::string& path, std::string* error);

// Writes the whole of `bytes` to `path` as OutputFile does.
bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error);

}  // namespace platform
