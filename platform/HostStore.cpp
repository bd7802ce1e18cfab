// The host-file store over POSIX calls: all host file access of the
// modules above the platform is in this file.
#include "platform/HostStore.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kMaxAsideNumber = 10000;

// Owns one descriptor and closes it on every way out of a scope. Copying is deleted because two
// owners would close the same number twice.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return fd_; }
    bool Ok() const { return fd_ >= 0; }
    // Closes now and reports whether the close succeeded.
    bool Close() {
        int fd = fd_;
        // Cleared before the close, so that the destructor does not close the number again when
        // another thread may already have been given it.
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// A signal can interrupt open before it finishes; only that error is retried, and errno still
// holds the reason when -1 is returned.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // write may take fewer bytes than asked: if 4096 of 10000 go out, the next round offers
        // the remaining 5904.
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// "a/b.txt" gives "a", "/b.txt" gives "/" and "b.txt" gives ".", so the result can always be
// opened as a directory.
std::string DirectoryOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Syncing a file does not make its name durable; a new, renamed or removed entry needs an fsync of
// the directory that holds it.
bool SyncDirectory(const std::string& path) {
    FileDescriptor dir(OpenRetrying(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY));
    if (!dir.Ok()) return false;
    return ::fsync(dir.Get()) == 0;
}

bool Exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a dangling link counts as a name already taken.
    return ::lstat(path.c_str(), &st) == 0;
}

class PosixHostStore : public HostStore {
public:
    Kind Probe(const std::string& path, uint64_t& size) override {
        struct stat st;
        size = 0;
        if (::stat(path.c_str(), &st) != 0)
            return errno == ENOENT ? Kind::Missing : Kind::NotRegular;
        if (!S_ISREG(st.st_mode)) return Kind::NotRegular;
        size = static_cast<uint64_t>(st.st_size);
        return Kind::Regular;
    }

    // A file without any write permission is read-only as its owner meant
    // it, even for a user whom the host would let write it anyway.
    bool CanWrite(const std::string& path) override {
        struct stat st;
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & 0222) == 0) return false;
        // Opened without O_CREAT or O_TRUNC, so the trial neither makes a file nor changes its
        // content.
        FileDescriptor fd(OpenRetrying(path.c_str(), O_RDWR));
        return fd.Ok();
    }

    long ReadAt(const std::string& path, uint64_t offset, void* buffer, size_t length) override {
        FileDescriptor fd(OpenRetrying(path.c_str(), O_RDONLY));
        if (!fd.Ok()) return -1;
        size_t done = 0;
        auto* out = static_cast<uint8_t*>(buffer);
        while (done < length) {
            ssize_t n =
                ::pread(fd.Get(), out + done, length - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            // End of file: the count so far is returned, so reading 100 bytes at offset 80 of a
            // 120-byte file gives 40, and an offset past the end gives 0.
            if (n == 0) break;
            done += static_cast<size_t>(n);
        }
        return static_cast<long>(done);
    }

    // Writes and syncs the temporary file first, then renames it over `path`. The temporary name
    // lies in the same directory, so the rename stays within one file system and swaps the content
    // in one step.
    bool ReplaceAtomically(const std::string& path, const void* data, size_t size) override {
        const std::string temp = TempPath(path);
        const mode_t mode = 0600;
        struct stat st;
        bool keepMode = ::stat(path.c_str(), &st) == 0;
        FileDescriptor fd(OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode));
        if (!fd.Ok()) return false;
        bool ok = WriteAll(fd.Get(), static_cast<const uint8_t*>(data), size);
        // Set through the descriptor before the rename, so the file never appears under its name
        // with the wrong mode; fchmod also ignores the umask.
        if (ok && keepMode) ok = ::fchmod(fd.Get(), st.st_mode & 07777) == 0;
        ok = ok && ::fsync(fd.Get()) == 0;
        // Close stands first so that it runs even after an earlier failure, and a late write error
        // it reports still stops the rename.
        ok = fd.Close() && ok;
        if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
            ::unlink(temp.c_str());
            return false;
        }
        // A false from here comes after the rename, so the new content already stands under
        // `path`; only its durability is in doubt.
        return SyncDirectory(path);
    }

    bool Remove(const std::string& path) override {
        // A file that is already gone counts as removed.
        if (::unlink(path.c_str()) != 0) return errno == ENOENT;
        SyncDirectory(path);
        return true;
    }

    bool RenameAside(const std::string& path, const std::string& tag,
                     std::string& newPath) override {
        for (int n = 1; n <= kMaxAsideNumber; ++n) {
            std::string candidate = path + "." + tag + "-" + std::to_string(n);
            // rename would silently replace an existing target, so names in use are passed over
            // first.
            if (Exists(candidate)) continue;
            if (::rename(path.c_str(), candidate.c_str()) != 0) return false;
            SyncDirectory(path);
            newPath = candidate;
            return true;
        }
        return false;
    }

    bool WriteAside(const std::string& path, const std::string& tag, const void* data, size_t size,
                    std::string& newPath) override {
        for (int n = 1; n <= kMaxAsideNumber; ++n) {
            std::string candidate = path + "." + tag + "-" + std::to_string(n);
            // O_EXCL makes the test for a free name and the creation one step, so an existing file
            // is never overwritten. With "-1" and "-2" taken, the third round creates "-3".
            FileDescriptor fd(OpenRetrying(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600));
            if (!fd.Ok()) {
                if (errno == EEXIST) continue;
                return false;
            }
            bool ok = WriteAll(fd.Get(), static_cast<const uint8_t*>(data), size);
            ok = ok && ::fsync(fd.Get()) == 0;
            ok = fd.Close() && ok;
            if (!ok) {
                ::unlink(candidate.c_str());
                return false;
            }
            SyncDirectory(candidate);
            newPath = candidate;
            return true;
        }
        return false;
    }

    bool SameFile(const std::string& a, const std::string& b) override {
        struct stat sa, sb;
        if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
        // Device and inode together identify a file, so hard links and symbolic links to it match
        // as well as equal paths.
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    }
};

} // namespace

HostStore& HostFiles() {
    static PosixHostStore store;
    return store;
}

} // namespace platform
