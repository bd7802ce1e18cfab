// Which memory items each access level sees.
#include "diagnostics/ServiceTests.h"

#include "frontpanel/keyboard/MenuIds.h"

#include <gtest/gtest.h>

namespace {

namespace menuid = frontpanel::keyboard::menuid;

TEST(ServiceTests, MemoryItemsByLevel) {
    const uint16_t resets[] = {menuid::kItemMemoryData, menuid::kItemMemoryCfg,
                               menuid::kItemMemoryDataAndConfig};
    const struct {
        uint32_t browseFlags;
        bool image, erase, save;
    } cases[] = {
        {0x0000, true, false, false}, // a user code
        {0x0080, true, false, false}, // the factory code
        {0x0040, true, true, true},   // the service code
        {0x0040, false, true, false}, // no factory copy to save into
    };
    for (const auto& c : cases) {
        for (uint16_t id : resets)
            EXPECT_TRUE(diagnostics::MemoryItemVisible(id, c.browseFlags, c.image));
        EXPECT_EQ(diagnostics::MemoryItemVisible(menuid::kItemMemoryEras, c.browseFlags, c.image),
                  c.erase);
        EXPECT_EQ(diagnostics::MemoryItemVisible(menuid::kItemMemorySave, c.browseFlags, c.image),
                  c.save);
    }
}

} // namespace
