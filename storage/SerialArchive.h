// SerialArchive: a File that is also the framework's Archive, so every
// Serialize reads and writes volume files through it. Mode word initially 2.
#pragma once

#include "framework/Archive.h"
#include "storage/File.h"

namespace storage {

class SerialArchive : public File, public framework::Archive {
public:
    static constexpr uint16_t kClassId = 25945;

    SerialArchive(FileSystem& fs, const framework::EString& path);

    // As File::Open; also clears the error state of the archive.
    int Open(int mode, int attributes = 0);

    int ReadBytes(void* buffer, int length) override;
    int WriteBytes(const void* buffer, int length) override;
    bool SeekRelative(int delta) override;
    // A short transfer or failed seek since the last open, or no open file.
    bool HasError() const override { return error_ || !IsOpen(); }

    using framework::Archive::ReadBool;
    using framework::Archive::ReadString;
    using framework::Archive::ReadU16;
    using framework::Archive::ReadU32;
    using framework::Archive::ReadU8;
    using framework::Archive::WriteBool;
    using framework::Archive::WriteString;
    using framework::Archive::WriteU16;
    using framework::Archive::WriteU32;
    using framework::Archive::WriteU8;

private:
    bool error_ = false;
};

} // namespace storage
