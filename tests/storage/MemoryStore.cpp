/*
 * Keeps host files as a map from path to bytes, so that storage code runs without touching a disk.
 * Reads copy out of the map, and a replacement swaps in the whole new content, counts itself and
 * wakes WaitForReplacements. The mutex ties that update to the waiter's check of the count.
 */
#include "MemoryStore.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace storagetest {

platform::HostStore::Kind MemoryStore::Probe(const std::string& path, uint64_t& size) {
    auto it = files.find(path);
    size = it == files.end() ? 0 : it->second.size();
    return it == files.end() ? Kind::Missing : Kind::Regular;
}

bool MemoryStore::CanWrite(const std::string& path) {
    return files.count(path) != 0;
}

long MemoryStore::ReadAt(const std::string& path, uint64_t offset, void* buffer, size_t length) {
    auto it = files.find(path);
    if (it == files.end()) return -1;
    // Apart from reporting the end as 0 rather than -1, this keeps the unsigned subtraction below
    // from wrapping. With 10 bytes stored, offset 8 and length 16 copy 2.
    if (offset >= it->second.size()) return 0;
    const size_t n = std::min<size_t>(length, it->second.size() - offset);
    std::memcpy(buffer, it->second.data() + offset, n);
    return static_cast<long>(n);
}

bool MemoryStore::ReplaceAtomically(const std::string& path, const void* data, size_t size) {
    // A refused replacement leaves content and count as they were and wakes nobody.
    if (refuseReplace) return false;
    const auto* p = static_cast<const uint8_t*>(data);
    std::lock_guard<std::mutex> lock(mutex_);
    files[path] = Bytes(p, p + size);
    ++replacements;
    replaced_.NotifyAll();
    return true;
}

bool MemoryStore::WaitForReplacements(int count, int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A negative timeout becomes 0, as the cast would otherwise make it a huge wait.
    return replaced_.WaitForMs(lock, static_cast<uint64_t>(timeoutMs > 0 ? timeoutMs : 0),
                               [&] { return replacements >= count; });
}

bool MemoryStore::Remove(const std::string& path) {
    files.erase(path);
    return true;
}

bool MemoryStore::RenameAside(const std::string& path, const std::string& tag,
                              std::string& newPath) {
    for (int n = 1;; ++n) {
        std::string candidate = path + "." + tag + "-" + std::to_string(n);
        if (files.count(candidate)) continue;
        // Map references survive insertion, so creating the candidate entry does not disturb the
        // source being moved from.
        files[candidate] = std::move(files[path]);
        files.erase(path);
        newPath = candidate;
        return true;
    }
}

bool MemoryStore::WriteAside(const std::string& path, const std::string& tag, const void* data,
                             size_t size, std::string& newPath) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (int n = 1;; ++n) {
        std::string candidate = path + "." + tag + "-" + std::to_string(n);
        if (files.count(candidate)) continue;
        files[candidate] = Bytes(p, p + size);
        newPath = candidate;
        return true;
    }
}

bool MemoryStore::SameFile(const std::string& a, const std::string& b) {
    // A path with no file is not even the same as itself.
    return a == b && files.count(a);
}

} // namespace storagetest
