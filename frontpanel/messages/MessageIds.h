// The IDs of the test-value messages in "Disp Messages" (the warnings'
// IDs come with status::InfoOf).
#pragma once

#include <cstdint>

namespace messages::msgid {

// These values are keys into the loaded message list: BindTest passes them to FindMessage, which
// compares them with the stored IDs. An ID that the list doesn't contain raises no error; BindTest
// returns null and no formatter is bound. Changing a number here therefore means changing the list
// as well, and two messages must not share one ID, or a binding could reach the wrong message.
constexpr uint16_t kActCalFlow = 35788;
constexpr uint16_t kTargCalFlow = 19211;
constexpr uint16_t kActDilFlow = 38635;
constexpr uint16_t kTargDilFlow = 18864;
constexpr uint16_t kO3GenRef = 53326;
constexpr uint16_t kO3GenFlow = 63512;
constexpr uint16_t kO3GenDrive = 16867;
constexpr uint16_t kO3GenTemp = 54225;
constexpr uint16_t kCalPress = 30455;
constexpr uint16_t kDilPress = 42580;
constexpr uint16_t kRegPress = 1533;
constexpr uint16_t kActConc = 39728;
constexpr uint16_t kTargConc = 62769;
constexpr uint16_t kActO3 = 39729;
constexpr uint16_t kTargO3 = 62770;
constexpr uint16_t kTargFlow = 62771;
constexpr uint16_t kBoxTemp = 19774;
constexpr uint16_t kPermTemp1 = 23444;
constexpr uint16_t kPermFlow = 32983;
constexpr uint16_t kPhotoMeas = 59598;
constexpr uint16_t kPhotoRef = 31441;
constexpr uint16_t kPhotoFlow = 34612;
constexpr uint16_t kPhotoLTemp = 40926;
constexpr uint16_t kPhotoSPress = 63036;
constexpr uint16_t kPhotoSTemp = 17564;
constexpr uint16_t kPhotoSlope = 34919;
constexpr uint16_t kPhotoOffset = 31918;
constexpr uint16_t kTestChan = 25179;
constexpr uint16_t kClockTime = 40098;

} // namespace messages::msgid
