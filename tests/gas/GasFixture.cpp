/*
 * Brings up the shared test instrument, then the gas lists that read from its storage, and takes
 * them down in the reverse order, gas lists first and the base last.
 */
#include "GasFixture.h"

#include "framework/Kernel.h"
#include "gas/Gases.h"
#include "settings/Settings.h"
#include "settings/VariableTypes.h"
#include "storage/StorageModule.h"

namespace gastest {

void GasFixture::SetUp() {
    testsupport::BaseOptions o;
    o.tag = "gas";
    o.resourceImage = N480_RESOURCE_IMAGE;
    o.texts = true;
    ASSERT_TRUE(base_.Start(o));
    ASSERT_EQ(base_.StorageStatus(), 3);
    gas::InitGases(gases_, storage::FileSystemInstance());
}

void GasFixture::TearDown() {
    gas::ShutdownGases(gases_);
    framework::kernel::StopKernel(0);
    base_.Stop();
}

storage::FileSystem& GasFixture::Fs() {
    return base_.Fs();
}

// A failed ASSERT returns from this helper alone, so the calling test runs on with the value
// unset.
void GasFixture::SetInt(uint16_t id, int32_t value) {
    auto* v = settings::Variables()->Find<settings::IntegerVariable>(id);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->SetInt(value));
}

void GasFixture::SetFloat(uint16_t id, float value) {
    auto* v = settings::Variables()->Find<settings::FloatVariable>(id);
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->SetFloat(value));
}

} // namespace gastest
