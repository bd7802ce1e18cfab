// Forward declarations of the platform library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace platform {
class HostStore;
} // namespace platform
