// SerialArchive: a File that is also the framework's Archive, so every
// Serialize reads and writes volume files through it. Mode word initially 2.
#pragma once

#include "framework/Archive.h"
#include "storage/File.h"

class SerialArchive : public File, public Archive {
public:
    static constexpr uint16_t kClassId = 25945;

    SerialArchive(FileSystem& fs, const EString& path);

    // As File::Open; also clears the error state of the archive.
    int Open(int mode, int attributes = 0);

    int ReadBytes(void* buffer, int length) override;
    int WriteBytes(const void* buffer, int length) override;
    bool SeekRelative(int delta) override;
    // A short transfer or failed seek since the last open, or no open file.
    bool HasError() const override { return error_ || !IsOpen(); }

    using Archive::ReadBool;
    using Archive::ReadString;
    using Archive::ReadU16;
    using Archive::ReadU32;
    using Archive::ReadU8;
    using Archive::WriteBool;
    using Archive::WriteString;
    using Archive::WriteU16;
    using Archive::WriteU32;
    using Archive::WriteU8;

private:
    bool error_ = false;
};
