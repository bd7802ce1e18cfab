/*
 * Formats each error with its source position and keeps them in order.
 */
#include "tools/resbuild/Diagnostics.h"

namespace resbuild {

void Diagnostics::Error(int line, const std::string& message) {
    messages_.push_back(file_ + ":" + std::to_string(line) + ": error: " + message);
}

} // namespace resbuild
