// HostStore: the host-file operations a file-backed storage device (and the
// plant's parameter file) needs, so that no module touches host files directly and tests can put an
// in-memory store (or a failing one) in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class HostStore {
public:
    enum class Kind { Missing, Regular, NotRegular };

    virtual ~HostStore() = default;

    // What `path` is; `size` gets the byte count of a regular file.
    virtual Kind Probe(const std::string& path, uint64_t& size) = 0;
    // True when the existing file may be written (it grants some write
    // permission and can be opened for writing).
    virtual bool CanWrite(const std::string& path) = 0;
    // Reads up to `length` bytes at `offset`; returns the count read, or -1.
    virtual long ReadAt(const std::string& path, uint64_t offset, void* buffer, size_t length) = 0;
    // Replaces the file's whole content so that at any moment the file on
    // disk holds either the previous or the new complete content. A new
    // file is readable by the owner only (it may hold a password); an
    // existing one keeps its mode. The temporary file is TempPath(path).
    virtual bool ReplaceAtomically(const std::string& path, const void* data, size_t size) = 0;
    virtual bool Remove(const std::string& path) = 0;
    // Renames the file to "<path>.<tag>-<n>" with the first free n;
    // `newPath` gets the name used.
    virtual bool RenameAside(const std::string& path, const std::string& tag,
                             std::string& newPath) = 0;
    // Writes a copy of `data` to "<path>.<tag>-<n>" with the first free n,
    // readable by the owner only; `newPath` gets the name used.
    virtual bool WriteAside(const std::string& path, const std::string& tag, const void* data,
                            size_t size, std::string& newPath) = 0;
    // True when both names lead to the same existing file.
    virtual bool SameFile(const std::string& a, const std::string& b) = 0;
};

// The temporary file a replacement writes before renaming it.
inline std::string TempPath(const std::string& path) {
    return path + ".tmp";
}

// The store over the host's files.
HostStore& HostFiles();

} // namespace platform
