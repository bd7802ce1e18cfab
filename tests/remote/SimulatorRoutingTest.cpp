// Simulator command lines through a port: routed to the simulated device by
// name, before any logon, with the device's own output only.
#include "ProtocolFixture.h"

#include "io/sim/SimulatedIOModule.h"
#include "remote/SimulatorRouting.h"

namespace remote::test {
namespace {

class SimulatorRoutingTest : public ProtocolTest {
protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        io::sim::SimulatedIOModule& module = simulator_.Create();
        rbd = module.CreateDevice({"SIMRBD", 1, 8, 4, 8, 8, nullptr, true}, nullptr);
        ASSERT_NE(rbd, nullptr);
        ASSERT_NE(module.CreateDevice({"SIMRELAY", 2, 0, 0, 0, 8, nullptr, false}, nullptr),
                  nullptr);
        RegisterSimulatorCommands(resolvers, commands);
    }
    void TearDown() override {
        simulator_.Reset();
        ProtocolTest::TearDown();
    }
    framework::ModuleOwner<io::sim::SimulatedIOModule> simulator_{io::sim::SimulatorSlot()};
    io::AppSimulatedIODevice* rbd = nullptr;
};

TEST_F(SimulatorRoutingTest, DeviceLinesRunWithoutLogon) {
    ApplyMode(mode::kSecurity);
    EXPECT_EQ(SendRaw("SIMRBD SET DIN 3 = ON"), "");
    EXPECT_NE(rbd->ReadDigitalInput(3), 0);
    EXPECT_EQ(SendRaw("simrbd PRINT DIN 3"), "SIMRBD PRINT DIN 3 = ON\r\n");
    EXPECT_EQ(SendRaw("SIMRBD SET DIN 3 ="), ""); // malformed: ignored silently
    // A device outside the simulator device list is no simulator command.
    const Lines reply = Send("SIMRELAY PRINT");
    ASSERT_EQ(reply.size(), 1u);
    EXPECT_EQ(Body(reply[0], 'L'), "MUST LOG ON");
}

} // namespace
} // namespace remote::test
