/*
 * Holds one atomic Services pointer, null until Install stores one; Get loads it.
 */
#include "framework/FrontPanel.h"

#include <atomic>

namespace panel {
namespace {
std::atomic<Services*> gServices{nullptr};
} // namespace

void Install(Services* services) {
    gServices.store(services);
}

Services* Get() {
    return gServices.load();
}

} // namespace panel
