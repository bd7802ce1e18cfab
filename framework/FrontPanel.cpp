#include "framework/FrontPanel.h"

namespace framework {

namespace panel {
namespace {
constinit ModuleSlot<Services> gSlot;
} // namespace

ModuleSlot<Services>& ServicesSlot() {
    return gSlot;
}

Services* Get() {
    return gSlot.Get();
}

} // namespace panel

} // namespace framework
