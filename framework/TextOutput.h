// TextOutput: where Print writes. The serial channels implement it.
#pragma once

#include "framework/EString.h"

namespace framework {

class TextOutput {
public:
    virtual ~TextOutput() = default;
    // Writes `length` bytes as one atomic unit; returns the count written.
    virtual int Write(const char* data, int length) = 0;
    int WriteText(const EString& text) { return Write(text.c_str(), text.Length()); }
};

} // namespace framework
