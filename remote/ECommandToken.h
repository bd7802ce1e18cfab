// ECommandToken: one keyword or operator of the remote command language, as
// stored in the token sections of the resource database (ID = token code,
// primary name = token text).
#pragma once

#include "framework/NamedObject.h"

namespace remote {

class ECommandToken : public framework::NamedObject {
public:
    static constexpr uint16_t kClassId = 0x5DB6;

    ECommandToken();
    ECommandToken(const char* text, uint16_t code);

    uint16_t Code() const { return Id(); }
};

// Registers ECommandToken with the class registry (before the token
// sections are loaded). Returns false when the registry refused it.
bool RegisterCommandTokenClass();

} // namespace remote
