// StorageNotices: where the storage module reports what it did to keep
// stored data safe (a damaged file kept beside, a file used read-only), so
// that the host can tell its user. Before a sink is set, notices go to the
// debugger output.
#pragma once

#include <functional>
#include <string>

namespace storage {

void SetNoticeSink(std::function<void(const std::string& text)> sink);
// One line of text, without its line end.
void Notice(const std::string& text);

} // namespace storage
