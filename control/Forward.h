// Forward declarations of the control library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace control {
class ETempController;
} // namespace control
