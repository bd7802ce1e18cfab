// NameResolvers: where the modules that own named objects (simulated
// devices, diagnostic tests, messages, I/O signals, actions, gas units, gas
// names, setup variables) let the remote tokenizer find them by name.
#pragma once

#include "framework/EString.h"
#include "framework/Forward.h"
#include "framework/ModuleSlot.h"

#include <array>
#include <functional>
#include <shared_mutex>

namespace remote {

// The kinds in lookup order: the first that knows a word wins.
enum class NameKind : int {
    SimulatedDevice, // code 208
    DiagnosticTest,  // 204
    DisplayMessage,  // 201 test message, 202 warning message
    Signal,          // 203
    Action,          // 207
    GasUnit,         // 205
    GasName,         // 206 (the resolver takes the gas list's own semaphore)
    SetupVariable,   // 200
};
constexpr int kNameKindCount = 8;

// Returns the token code (200 to 208) and sets `object` when the word (any
// case) names one of the module's objects; returns 0 otherwise.
using NameResolver =
    std::function<int(const framework::EString& word, framework::NamedObject*& object)>;

class NameResolvers {
public:
    // Installs (or, with an empty function, removes) the resolver of a kind.
    void Register(NameKind kind, NameResolver resolver);
    void Unregister(NameKind kind) { Register(kind, NameResolver()); }
    bool Has(NameKind kind) const;
    // First match in lookup order; codes outside 200 to 208 are ignored.
    int Resolve(const framework::EString& word, framework::NamedObject*& object) const;

private:
    mutable std::shared_mutex mutex_;
    std::array<NameResolver, kNameKindCount> resolvers_;
};

// The instrument's resolvers; modules register theirs during start-up. Its
// owner installs them before the first module and lets them go after the
// last (the assembly's first boot record; a test's fixture).
framework::ModuleSlot<NameResolvers>& ResolversSlot();
NameResolvers& Resolvers();

// A resolver that finds members of `list` by name and reports `code`; the
// list must outlive the registration.
NameResolver ListResolver(const framework::NamedObjectList* list, int code);

// Registers the setup-variable resolver (the list of the settings module).
void RegisterSetupVariableResolver(NameResolvers& resolvers);

} // namespace remote
