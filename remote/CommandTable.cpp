#include "remote/CommandTable.h"

#include "remote/TokenCodes.h"

#include <mutex>

namespace remote {

bool CommandTable::IsReserved(int code) {
    switch (code) {
    case tok::kQuestion:
    case tok::kHelp:
    case tok::kLogon:
    case tok::kLogoff:
    case tok::kOk:
    case tok::kInstId:
    case tok::kInstCaps:
        return true;
    default:
        // Codes not listed above are open from 0x100 to 0xFFFF: 0xFF and 0x10000 are reserved.
        return code < 0x100 || code > 0xFFFF; // fixed kinds and object names
    }
}

bool CommandTable::Register(int firstTokenCode, CommandHandler handler) {
    if (IsReserved(firstTokenCode)) return false;
    std::unique_lock lock(mutex_);
    // An empty handler removes the entry, and the call still returns true.
    if (handler)
        handlers_[firstTokenCode] = std::move(handler);
    else
        handlers_.erase(firstTokenCode);
    return true;
}

void CommandTable::Unregister(int firstTokenCode) {
    std::unique_lock lock(mutex_);
    handlers_.erase(firstTokenCode);
}

CommandHandler CommandTable::Find(int firstTokenCode) const {
    std::shared_lock lock(mutex_);
    const auto it = handlers_.find(firstTokenCode);
    // The caller must test the result, because calling an empty std::function throws.
    return it == handlers_.end() ? CommandHandler() : it->second;
}

void CommandTable::SetSimulatorHandler(SimulatorHandler handler) {
    std::unique_lock lock(mutex_);
    simulator_ = std::move(handler);
}

SimulatorHandler CommandTable::Simulator() const {
    std::shared_lock lock(mutex_);
    return simulator_;
}

namespace {
constinit framework::ModuleSlot<CommandTable> gCommands;
} // namespace

framework::ModuleSlot<CommandTable>& CommandsSlot() {
    return gCommands;
}

CommandTable& Commands() {
    return *gCommands.Get();
}

void CommandTable::RegisterSubcommand(int familyCode, int keywordCode, CommandHandler handler) {
    std::unique_lock lock(mutex_);
    subcommands_[{familyCode, keywordCode}] = std::move(handler);
}

void CommandTable::UnregisterSubcommand(int familyCode, int keywordCode) {
    std::unique_lock lock(mutex_);
    subcommands_.erase({familyCode, keywordCode});
}

CommandHandler CommandTable::FindSubcommand(int familyCode, int keywordCode) const {
    std::shared_lock lock(mutex_);
    const auto it = subcommands_.find({familyCode, keywordCode});
    return it == subcommands_.end() ? CommandHandler{} : it->second;
}

} // namespace remote
