// The gas sources: the flow arithmetic of cylinders and the permeation
// tube both ways, the source for a gas, valve selection and the stored
// definitions with their key.
#include "GasFixture.h"

#include "framework/MemoryArchive.h"
#include "gas/GasCodes.h"
#include "gas/GasSourceList.h"
#include "gas/Gases.h"
#include "io/channels/DigitalChannels.h"

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace unit = gas::unit;
namespace code = gas::code;

// A valve output that records the order of its writes in a shared log.
class Valve : public io::DigOutChannel {
public:
    // Keeps a reference to the log, which therefore has to outlive the valve; the fixture declares
    // log_ before valves_ for that.
    Valve(const char* name, std::vector<std::string>& log)
        : io::DigOutChannel(framework::EString(name), 0x1000, 1), log_(log) {}

protected:
    void writeHardwareBit(bool raw) override {
        log_.push_back(PrimaryName().Str() + (raw ? " ON" : " OFF"));
    }

private:
    std::vector<std::string>& log_;
};

class GasSources : public gastest::GasFixture {
protected:
    void SetUp() override {
        GasFixture::SetUp();
        // The valves exist before the list is built, because the list finds its outputs by name
        // through the lookup below. A name not made here would get an empty map entry and so a
        // null channel.
        for (const char* name :
             {"CYL_VALVE_1", "CYL_VALVE_2", "CYL_VALVE_3", "CYL_VALVE_4", "PERM_VALVE_1"})
            valves_[name] = std::make_unique<Valve>(name, log_);
        list_ = std::make_unique<gas::GasSourceList>(
            [this](const char* name) -> io::DigOutChannel* { return valves_[name].get(); });
    }
    void TearDown() override {
        // The list goes first, while the valves it was given and the gas lists still exist; the
        // valves are freed later with the fixture's members.
        list_.reset();
        GasFixture::TearDown();
    }
    // Ports count from 1 to 4 here; n is not checked, so 0 or 5 would read outside the table.
    gas::GasSource& Port(int n) {
        const uint16_t codes[] = {gas::kPort1, gas::kPort2, gas::kPort3, gas::kPort4};
        return *list_->Find(codes[n - 1]);
    }
    gas::PermGasSource& Tube() { return *list_->PermTube(); }

    std::vector<std::string> log_;
    std::map<std::string, std::unique_ptr<Valve>> valves_;
    std::unique_ptr<gas::GasSourceList> list_;
};

TEST_F(GasSources, FlowArithmeticOfCylindersAndTheTube) {
    struct Case {
        const char* what;
        bool tube;
        gas::EGasConc held;
        gas::EGasConc target;
        float total;
        float diluent, source; // NaN: expected NaN
    };
    // Cylinders: source = total × target / held, so 5.0 × 0.5 / 50 = 0.05, and the diluent is the
    // remaining 4.95. A 400 PPB target is first 0.4 PPM, giving 0.04. The tube ignores the total:
    // 500 / 50 = 10, less the start-up carrier flow of 0.105, leaves 9.895 of diluent. A gas the
    // source lacks gives two zeros, whereas a zero divisor gives NaN.
    const Case cases[] = {
        {"50 PPM NO cylinder, 0.5 PPM at 5.0", false, gas::EGasConc(50.0f, unit::kPPM, code::kNO),
         gas::EGasConc(0.5f, unit::kPPM, code::kNO), 5.0f, 4.95f, 0.05f},
        {"PPB target against a PPM cylinder", false, gas::EGasConc(50.0f, unit::kPPM, code::kNO),
         gas::EGasConc(400.0f, unit::kPPB, code::kNO), 5.0f, 4.96f, 0.04f},
        {"cylinder without the gas", false, gas::EGasConc(50.0f, unit::kPPM, code::kSO2),
         gas::EGasConc(0.5f, unit::kPPM, code::kNO), 5.0f, 0.0f, 0.0f},
        {"cylinder entry of 0", false, gas::EGasConc(0.0f, unit::kPPM, code::kNO),
         gas::EGasConc(0.5f, unit::kPPM, code::kNO), 5.0f, NAN, NAN},
        {"500 NGM tube, 50 UGM", true, gas::EGasConc(500.0f, unit::kNGM, code::kNO2),
         gas::EGasConc(50.0f, unit::kUGM, code::kNO2), 5.0f, 9.895f, 0.0f},
        {"tube without the gas", true, gas::EGasConc(500.0f, unit::kNGM, code::kNO2),
         gas::EGasConc(50.0f, unit::kUGM, code::kSO2), 5.0f, 0.0f, 0.0f},
        {"permeation target of 0", true, gas::EGasConc(500.0f, unit::kNGM, code::kNO2),
         gas::EGasConc(0.0f, unit::kUGM, code::kNO2), 5.0f, NAN, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gas::GasSource& source = c.tube ? static_cast<gas::GasSource&>(Tube()) : Port(1);
        source.SetConc(c.held);
        // Starting from -1 shows that both outputs are written, even where the expected flow is 0.
        float diluent = -1.0f, gasFlow = -1.0f;
        source.FlowsFor(c.target, c.total, diluent, gasFlow);
        for (auto [got, want] : {std::pair{diluent, c.diluent}, std::pair{gasFlow, c.source}}) {
            // NaN equals nothing, itself included, so EXPECT_NEAR could not confirm it.
            if (std::isnan(want))
                EXPECT_TRUE(std::isnan(got)) << got;
            else
                EXPECT_NEAR(got, want, 1e-4f);
        }
    }
}

TEST_F(GasSources, ConcentrationFromFlowsIsTheInverse) {
    Port(1).SetConc(gas::EGasConc(50.0f, unit::kPPM, code::kNO));
    const gas::EGasConc target(400.0f, unit::kPPB, code::kNO);
    // 50 PPM × 0.05 / (4.95 + 0.05) is 0.5 PPM, or 500 PPB. The target supplies only the gas and
    // the unit; its 400 plays no part.
    gas::EGasConc made = Port(1).ConcentrationFrom(target, 4.95f, 0.05f);
    EXPECT_EQ(made.First().unit, unit::kPPB);
    EXPECT_NEAR(made.First().ValueInOwnUnit(), 500.0f, 0.01f);
    // With no flow at all the result is 0, not the NaN of a division by zero.
    EXPECT_FLOAT_EQ(Port(1).ConcentrationFrom(target, 0.0f, 0.0f).First().value, 0.0f);
    EXPECT_EQ(Port(1)
                  .ConcentrationFrom(gas::EGasConc(1.0f, unit::kPPM, code::kSO2), 4.0f, 1.0f)
                  .First()
                  .gas,
              code::kNone);

    Tube().SetConc(gas::EGasConc(500.0f, unit::kNGM, code::kNO2));
    const gas::EGasConc ugm(1.0f, unit::kUGM, code::kNO2);
    // The carrier flow counts towards the total: 500 / (9.895 + 0.105) = 50.
    EXPECT_NEAR(Tube().ConcentrationFrom(ugm, 9.895f, 0.0f).First().ValueInUnit(unit::kUGM), 50.0f,
                1e-3f);
    // A diluent of -0.105 cancels the carrier flow, so the total is zero and the answer is again
    // 0.
    EXPECT_FLOAT_EQ(Tube().ConcentrationFrom(ugm, -0.105f, 0.0f).First().value, 0.0f);
}

TEST_F(GasSources, TheLowerPortWinsAndZeroAndOzoneNeedNoSource) {
    EXPECT_EQ(list_->FindSourceForGas(code::kNone), nullptr);
    EXPECT_FALSE(list_->HasGas(code::kNO));
    // Port 3 is filled before port 2, so the result below depends on the port number and not on
    // the order of filling.
    Port(3).SetConc(gas::EGasConc(50.0f, unit::kPPM, code::kNO));
    Port(2).SetConc(gas::EGasConc(40.0f, unit::kPPM, code::kNO));
    EXPECT_EQ(list_->FindSourceForGas(code::kNO), &Port(2));
    EXPECT_TRUE(list_->GasAvailable(code::kZero, 0));
    EXPECT_FALSE(list_->GasAvailable(code::kO3, 0));
    // Either bit, 0x02 or 0x20, is enough for ozone. Both together do nothing for SO2, which needs
    // a source that holds it.
    EXPECT_TRUE(list_->GasAvailable(code::kO3, 0x02));
    EXPECT_TRUE(list_->GasAvailable(code::kO3, 0x20));
    EXPECT_FALSE(list_->GasAvailable(code::kSO2, 0x22));
}

TEST_F(GasSources, SelectingClosesTheOtherPortsBeforeTheNextOpens) {
    list_->Select(&Port(1));
    EXPECT_EQ(list_->Current(), &Port(1));
    // Drops the writes of the first selection, so the first and last entries below belong to the
    // change from port 1 to port 2.
    log_.clear();
    list_->Select(&Port(2));
    EXPECT_EQ(list_->Current(), &Port(2));
    ASSERT_FALSE(log_.empty());
    EXPECT_EQ(log_.front(), "CYL_VALVE_1 OFF");
    EXPECT_EQ(log_.back(), "CYL_VALVE_2 ON");
    EXPECT_TRUE(valves_["CYL_VALVE_2"]->CurrentState());
    list_->CloseAll();
    EXPECT_EQ(list_->Current(), nullptr);
    for (auto& [name, valve] : valves_)
        EXPECT_FALSE(valve->CurrentState()) << name;
}

TEST_F(GasSources, FlowFactorIsThatOfAUserGasOnly) {
    gas::FindGas(code::kUser1)->SetFlowFactor(1.25f);
    EXPECT_FLOAT_EQ(list_->FlowFactor(), 1.0f);
    Port(1).SetConc(gas::EGasConc(50.0f, unit::kPPM, code::kUser1));
    list_->SetCurrent(&Port(1));
    EXPECT_FLOAT_EQ(list_->FlowFactor(), 1.25f);
    Port(1).SetConc(gas::EGasConc(50.0f, unit::kPPM, code::kNO));
    EXPECT_FLOAT_EQ(list_->FlowFactor(), 1.0f);
}

TEST_F(GasSources, DefinitionsStoreUnderAKeyThatFollowsTheGasList) {
    const std::string name = list_->RecordName().Str();
    EXPECT_EQ(name.substr(0, 16), "CONFIG/N480 SRC-");
    Port(4).SetConc(gas::EGasConc(20.0f, unit::kPPM, code::kCO));
    Tube().SetConc(gas::EGasConc(300.0f, unit::kNGM, code::kSO2));
    Tube().SetCarrierFlow(0.2f);
    ASSERT_EQ(list_->Store(Fs()), 0);

    // A second list without valves, still at its start-up definitions, so equal values can only
    // have come from the record.
    gas::GasSourceList again([](const char*) -> io::DigOutChannel* { return nullptr; });
    ASSERT_EQ(again.Load(Fs()), 0);
    EXPECT_TRUE(again.Find(gas::kPort4)->Conc() == Port(4).Conc());
    EXPECT_TRUE(again.PermTube()->Conc() == Tube().Conc());
    EXPECT_FLOAT_EQ(again.PermTube()->CarrierFlow(), 0.2f);

    // A gas list with another member makes another record: the next start
    // keeps its start-up definitions.
    gas::GasList()->Append(new gas::EGasDesc("NEW", 141, 20.0f));
    // The name is made from the gas list at the time of the call: this list was built before the
    // gas was added and still gives a new key.
    EXPECT_NE(again.RecordName().Str(), name);
    gas::GasSourceList fresh([](const char*) -> io::DigOutChannel* { return nullptr; });
    // Nothing is stored under the new key, so the load reports an error and leaves port 4 empty
    // and the carrier flow at 0.105.
    EXPECT_NE(fresh.Load(Fs()), 0);
    EXPECT_EQ(fresh.Find(gas::kPort4)->Conc().First().gas, code::kNone);
    EXPECT_FLOAT_EQ(fresh.PermTube()->CarrierFlow(), 0.105f);
}

} // namespace
