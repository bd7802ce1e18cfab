// The remote module's start-up on the built resource database: the token
// sections load from the resource volume and a protocol on the instrument's
// services knows its keywords.
#include "RemoteTestSupport.h"

#include "framework/AMXSemaphore.h"
#include "framework/Kernel.h"
#include "framework/ObjectFramework.h"
#include "io/serial/SerialChannel.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/Remote.h"
#include "remote/TokenCodes.h"
#include "remote/TokenVocabulary.h"
#include "remote/VTRProtocol.h"
#include "tests/support/CommandRegistries.h"
#include "tests/support/ResourceImage.h"

#include <gtest/gtest.h>

#include <memory>

namespace remote {
namespace {

class RemoteStartupTest : public ::testing::Test {
protected:
    testsupport::CommandRegistries registries_; // first: goes last
    // The framework and the kernel come up before the resource volume is mounted, and TearDown
    // shuts them down in the opposite order.
    void SetUp() override {
        framework::InitObjectFramework(97);
        framework::kernel::InitKernel();
        ASSERT_EQ(image_.Mount(), 0);
    }
    void TearDown() override {
        // Reset by hand, because the member itself is destroyed only after TearDown, when the
        // object framework is gone.
        vocabulary_.Reset();
        // Resolvers and the simulator handler live in shared registries, so they are taken out
        // again for the next test.
        Resolvers().Unregister(NameKind::SetupVariable);
        Resolvers().Unregister(NameKind::SimulatedDevice);
        Commands().SetSimulatorHandler({});
        framework::kernel::StopKernel(0);
        framework::kernel::ShutdownKernel();
        framework::ShutdownObjectFramework();
    }

    testsupport::ResourceImage image_{N480_RESOURCE_IMAGE};
    // Refers into image_ and so has to be declared after it.
    storage::FileSystem& fs_ = image_.Fs();
    framework::ModuleOwner<TokenVocabulary> vocabulary_{VocabularySlot()};
};

TEST_F(RemoteStartupTest, TokenSectionsLoadFromTheResourceVolume) {
    ASSERT_TRUE(InitRemote(vocabulary_, fs_));
    ASSERT_NE(Vocabulary(), nullptr);
    // These counts follow the token sources: a keyword added there changes the 77 here.
    EXPECT_EQ(Vocabulary()->Operators().Count(), 7);
    EXPECT_EQ(Vocabulary()->Keywords().Count(), 77);
    EXPECT_EQ(Vocabulary()->KeywordCode("instcaps"), tok::kInstCaps);
    EXPECT_TRUE(Resolvers().Has(NameKind::SetupVariable));
    EXPECT_TRUE(Resolvers().Has(NameKind::SimulatedDevice));

    test::ScriptedDevice port;
    io::SerialChannel channel("COM1", 0x42B0, &port);
    // No Services are passed, so the protocol must find its keywords through the module-wide ones
    // that InitRemote filled.
    VTRProtocol protocol("VTRProtocol1", 121, channel);
    port.PushLine("INSTCAPS");
    EXPECT_TRUE(protocol.RunOnce());
    EXPECT_EQ(port.TakeOutput(), "\"acACkxpsuB\",0xc5\r\n");
}

// With the device removed the sections cannot be found. InitRemote reports that, yet still
// installs a vocabulary, so callers get an empty one and not null.
TEST_F(RemoteStartupTest, MissingSectionsLeaveAnEmptyVocabulary) {
    fs_.RemoveDevice(image_.Device());
    EXPECT_FALSE(InitRemote(vocabulary_, fs_));
    ASSERT_NE(Vocabulary(), nullptr);
    EXPECT_EQ(Vocabulary()->Keywords().Count(), 0);
    // Put back so that the image is torn down in the state Mount left it in.
    fs_.AddDevice(image_.Device());
}

} // namespace
} // namespace remote
