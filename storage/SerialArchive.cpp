#include "storage/SerialArchive.h"

namespace storage {

SerialArchive::SerialArchive(FileSystem& fs, const framework::EString& path) : File(fs, path) {
    File::SetClassId(kClassId);
}

int SerialArchive::Open(int mode, int attributes) {
    const int st = File::Open(mode, attributes);
    error_ = st != 0;
    return st;
}

int SerialArchive::ReadBytes(void* buffer, int length) {
    const int n = Read(buffer, length);
    if (n != length) error_ = true;
    return n;
}

int SerialArchive::WriteBytes(const void* buffer, int length) {
    const int n = Write(buffer, length);
    if (n != length) error_ = true;
    return n;
}

bool SerialArchive::SeekRelative(int delta) {
    const bool ok = Seek(delta, kFromCurrent) == 0;
    if (!ok) error_ = true;
    return ok;
}

} // namespace storage
