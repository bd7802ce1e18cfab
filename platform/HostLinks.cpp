/*
 * Replaces and removes symbolic links through the std::filesystem calls that report host errors as
 * codes.
 */
#include "platform/HostLinks.h"

#include <filesystem>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

bool ReplaceSymlink(const std::string& target, const std::string& link, std::string& error) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as one
    // and is replaced.
    const fs::file_status st = fs::symlink_status(link, ec);
    if (fs::exists(st) && !fs::is_symlink(st)) {
        error = "a file of that name exists";
        return false;
    }
    fs::remove(link, ec);
    fs::create_symlink(target, link, ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return true;
}

void RemoveLink(const std::string& link) {
    std::error_code ec;
    fs::remove(link, ec);
}

} // namespace platform
