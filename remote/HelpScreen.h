// The fixed texts the protocol writes without asking a command family: the
// help screen, the identity line (INSTID) and the capabilities line
// (INSTCAPS).
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"

#include <cstdint>

namespace remote {

constexpr int kHelpWidth = 70;
constexpr int kHelpLineCount = 52; // rule, title and 50 fixed lines

// Line `index` (0 to kHelpLineCount - 1) of the help screen, without its
// line end; empty outside the range.
framework::EString HelpLine(int index);
// Writes the whole screen, one write per line (so that other writers'
// lines never land inside one of its lines).
void WriteHelpScreen(framework::TextOutput& out);

// The 8-bit sum of the bytes of `text`.
uint8_t ByteSum(const framework::EString& text);

// "[\"product\",\"part number\",\"serial\",\"version\",\"framework\"],0xNN\r\n".
framework::EString IdentityLine(const framework::EString& serialNumber);
// "\"acACkxpsuB\",0xc5\r\n".
framework::EString CapabilitiesLine();

} // namespace remote
