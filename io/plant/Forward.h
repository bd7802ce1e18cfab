// Forward declarations of the plant library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace plant {
class Plant;
} // namespace plant
