// Forward declarations of the io library's classes, for the headers of other
// libraries that name them only by pointer or reference.
#pragma once

namespace io {
class AnaInChannel;
class AnaOutChannel;
class CalPoint;
class CalPointList;
class DigOutChannel;
class EPC_Device;
class EPC_DispKeybSerialDevice;
class I2C_Interface;
class SerialChannel;
} // namespace io

namespace io::map {
class IOMap;
} // namespace io::map

namespace io::pressure {
struct CalibrationSteps;
} // namespace io::pressure
