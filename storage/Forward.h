// Forward declarations of the storage library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace storage {
class ConfigRecord;
class FileSystem;
} // namespace storage
