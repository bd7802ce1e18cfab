// Forward declarations of the status library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace status {
class AppStatusFlag;
class StatusFlag;
} // namespace status
