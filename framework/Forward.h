// Forward declarations of the framework library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace framework {
class AMXMesgExchange;
class AMXSemaphore;
class AMXTask;
class AMXTimer;
class Archive;
class DateTime;
class EString;
class LinearScale;
class MemoryArchive;
class NamedObject;
class NamedObjectList;
struct StartupOptions;
class TaskMessage;
class TextOutput;
} // namespace framework

namespace framework::panel {
class Services;
} // namespace framework::panel
