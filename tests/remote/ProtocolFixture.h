// The fixture of the protocol tests: one protocol on a scripted port, the
// instrument's setup variables built from their resource source, the
// resource vocabulary, a simulated device name and a test command family.
#pragma once

#include "RemoteTestSupport.h"

#include "framework/NamedObjectList.h"
#include "io/serial/SerialChannel.h"
#include "remote/CommandTable.h"
#include "remote/NameResolvers.h"
#include "remote/VTRProtocol.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace remote::test {

using Lines = std::vector<std::string>;

constexpr int32_t kPassword = 517268; // the resource default of RS232_PASS
constexpr int32_t kOurId = 25;

class ProtocolTest : public ::testing::Test {
protected:
    framework::ModuleOwner<settings::SetupVariableList> variables_{settings::VariablesSlot()};
    void SetUp() override;
    void TearDown() override;

    // Applies a port mode (through the settings hook).
    void ApplyMode(uint16_t mode);
    // Sends one line from `client` and runs one pass; returns the output lines.
    std::vector<std::string> Send(const std::string& line, uint32_t client = 0);
    // As Send, the raw output.
    std::string SendRaw(const std::string& line, uint32_t client = 0);
    // The reply text after the prefix of one reply line, checking the
    // prefix's form ("L  ddd:hh:mm  0025  ").
    static std::string Body(const std::string& line, char letter);
    // Whether the test family ran for "V PING" (sent by `client`).
    bool FamilyAnswers(uint32_t client = 0);

    virtual io::SerialDevice* PortDevice() { return &device; }

    TokenVocabulary vocabulary;
    NameResolvers resolvers;
    CommandTable commands;
    framework::NamedObjectList simDevices;
    ScriptedDevice device;
    std::unique_ptr<io::SerialChannel> channel;
    std::unique_ptr<VTRProtocol> protocol;
    PortSettings port;
    std::vector<std::string> simulatorLines; // "device: rest of line"
};

} // namespace remote::test
