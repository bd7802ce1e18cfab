// Forward declarations of the settings library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace settings {
class FloatVariable;
class FloatWarnVariable;
} // namespace settings
