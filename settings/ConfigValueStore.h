// ConfigValueStore: the values record kept as a configuration record on a
// storage volume ("CONFIG/N480 Vars-2" in the instrument).
#pragma once

#include "settings/ValueStore.h"
#include "storage/ConfigRecord.h"

namespace settings {

class ConfigValueStore : public ValueStore {
public:
    ConfigValueStore(storage::FileSystem& fs, const framework::EString& path);

    bool Read(std::vector<uint8_t>& bytes) override;
    bool Write(const std::vector<uint8_t>& bytes) override;

private:
    storage::ConfigRecord record_;
};

} // namespace settings
