// Diagnostics: collects the error messages of one resource source, each
// prefixed with the file name and line number.
#pragma once

#include <string>
#include <vector>

namespace resbuild {

class Diagnostics {
public:
    explicit Diagnostics(std::string file) : file_(std::move(file)) {}

    // Records "file:line: error: message".
    void Error(int line, const std::string& message);

    int ErrorCount() const { return static_cast<int>(messages_.size()); }
    const std::vector<std::string>& Messages() const { return messages_; }
    const std::string& File() const { return file_; }

private:
    std::string file_;
    std::vector<std::string> messages_;
};

} // namespace resbuild
