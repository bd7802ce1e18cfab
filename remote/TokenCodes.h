// The token codes of the remote command language: the fixed kinds, the
// object-name kinds and the keyword and operator codes of the resources.
#pragma once

#include "ids/KeywordTokens.h"
#include "ids/OperatorTokens.h"

#include <cstdint>

namespace remote {

namespace tok {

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

// Operator and keyword codes, as the sections "Operator Tokens" and
// "Keyword Tokens" of the resources define them.
using namespace ::ids::op;
using namespace ::ids::kw;

} // namespace tok

} // namespace remote
