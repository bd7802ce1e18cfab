// MemoryStore: a host store in memory for tests and the fuzz target, with
// a switch that makes replacements fail.
#pragma once

#include "platform/HostStore.h"
#include "platform/WaitCondition.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace storagetest {

using Bytes = std::vector<uint8_t>;

class MemoryStore : public platform::HostStore {
public:
    Kind Probe(const std::string& path, uint64_t& size) override;
    bool CanWrite(const std::string& path) override;
    long ReadAt(const std::string& path, uint64_t offset, void* buffer, size_t length) override;
    bool ReplaceAtomically(const std::string& path, const void* data, size_t size) override;
    bool Remove(const std::string& path) override;
    bool RenameAside(const std::string& path, const std::string& tag,
                     std::string& newPath) override;
    bool WriteAside(const std::string& path, const std::string& tag, const void* data, size_t size,
                    std::string& newPath) override;
    bool SameFile(const std::string& a, const std::string& b) override;

    // Blocks until `count` replacements happened or `timeoutMs` of
    // instrument time passed (moving the manual clock).
    bool WaitForReplacements(int count, int timeoutMs);

    std::map<std::string, Bytes> files;
    bool refuseReplace = false;
    int replacements = 0;

private:
    std::mutex mutex_;
    platform::WaitCondition replaced_;
};

} // namespace storagetest
