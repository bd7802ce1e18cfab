// The token codes of the remote command language: the fixed kinds, the
// object-name kinds and the keyword and operator codes the protocol uses.
#pragma once

#include <cstdint>

namespace remote::tok {

// Hints to the tokenizer (never returned as codes).
constexpr int kHintDotIsOperator = 100;  // "." starts an operator, not a number
constexpr int kHintSignIsOperator = 101; // "+" and "-" start operators
constexpr int kHintSignIsOperator2 = 102;
constexpr int kHintReal = 104; // an integer is returned as a real

constexpr int kInteger = 103;
constexpr int kReal = 104;
constexpr int kString = 105;
constexpr int kEndOfLine = 106;
constexpr int kUnrecognized = 107;

// Object names (the object is attached to the token).
constexpr int kSetupVariable = 200;
constexpr int kTestMessage = 201;
constexpr int kWarningMessage = 202;
constexpr int kSignal = 203;
constexpr int kDiagnosticTest = 204;
constexpr int kGasUnit = 205;
constexpr int kGasName = 206;
constexpr int kActionKeyword = 207;
constexpr int kSimulatedDevice = 208;

constexpr bool IsObjectName(int code) {
    return code >= kSetupVariable && code <= kSimulatedDevice;
}

// Operator codes (section "Operator Tokens").
constexpr int kQuestion = 0x3A0F;
constexpr int kColon = 0x595A;
constexpr int kSlash = 0x2D95;
constexpr int kEquals = 0x46E7;
constexpr int kBang = 0x1468;
constexpr int kAmpersand = 0x55BF;
constexpr int kComma = 0x2680;

// Keyword codes (section "Keyword Tokens") that the protocol itself handles
// or that name a command family.
constexpr int kC = 0x3FDB;
constexpr int kD = 0x538B;
constexpr int kT = 0x478C;
constexpr int kV = 0x542D;
constexpr int kW = 0x451C;
constexpr int kK = 0x4689;
constexpr int kHelp = 0x38DE;
constexpr int kLogon = 0x3A9C;
constexpr int kLogoff = 0x1BF7;
constexpr int kOk = 0x6580;
constexpr int kInstId = 0xF3DC;
constexpr int kInstCaps = 0x2357;
constexpr int kCmdDebug = 0x3019;
constexpr int kSeqListBegin = 0x1136;
constexpr int kSeqBegin = 0x5CD9;
constexpr int kSeqDelete = 0x65D4;
constexpr int kGetUnitNames = 0x1685;
constexpr int kGetGasNames = 0x626B;

} // namespace remote::tok
