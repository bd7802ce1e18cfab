#include "GasFixture.h"

#include "framework/Kernel.h"
#include "framework/KernelWaits.h"
#include "framework/ObjectFramework.h"
#include "framework/TextLookup.h"
#include "gas/Gases.h"
#include "io/board/Board.h"
#include "io/tables/Tables.h"
#include "platform/Clock.h"
#include "settings/Settings.h"
#include "settings/VariableTypes.h"
#include "storage/LoadList.h"
#include "storage/StorageModule.h"

#include <unistd.h>

namespace gastest {
namespace {

class TextStandIn : public NamedObject {
public:
    TextStandIn() { SetClassId(46168); }
};

bool LookupIn(void* context, uint16_t id, uint32_t flags, EString& out) {
    NamedObject* t = static_cast<NamedObjectList*>(context)->FindById(id);
    if (t == nullptr) return false;
    out = t->Name(flags);
    return true;
}

} // namespace

void GasFixture::SetUp() {
    char pattern[] = "/tmp/n480-gas-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    platform::ResetClockForTests();
    InitObjectFramework(97);
    kernel::InitKernel();
    cpu_ = board::CreateBoardDevice(0, 1, 100.0f);
    tables::RegisterTableClasses();
    storage::StorageOptions so;
    so.resourceFileName = N480_RESOURCE_IMAGE;
    ASSERT_EQ(storage::InitStorage(so, cpu_->Lock()), 3);
    settings::InitSetupVariables(storage::FileSystemInstance());
    RegisterClass(46168, "ETextString", &MakeObject<TextStandIn>);
    storage::LoadList(texts_, Fs(), "RESOURCE/Text Strings", 2);
    InstallTextLookup(&LookupIn, &texts_);
    gas::InitGases(storage::FileSystemInstance());
}

void GasFixture::TearDown() {
    gas::ShutdownGases();
    kernel::StopKernel(0);
    settings::ShutdownSetupVariables();
    storage::ShutdownStorage();
    board::DestroyBoardDevice();
    InstallTextLookup(nullptr, nullptr);
    texts_.ClearList();
    kernel::ShutdownKernel();
    kernel::detail::SetRunning(true);
    ShutdownObjectFramework();
    platform::ResetClockForTests();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(dir_);
}

FileSystem& GasFixture::Fs() {
    return *storage::FileSystemInstance();
}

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
