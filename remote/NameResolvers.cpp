/*
 * Holds one lookup function per name kind and asks them in enum order until one returns an
 * object-name code. A shared mutex lets lookups run side by side while Register waits for them.
 */
#include "remote/NameResolvers.h"

#include "framework/NamedObjectList.h"
#include "remote/TokenCodes.h"
#include "settings/Settings.h"

#include <mutex>

namespace remote {

void NameResolvers::Register(NameKind kind, NameResolver resolver) {
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= kNameKindCount) return;
    std::unique_lock lock(mutex_);
    resolvers_[static_cast<size_t>(index)] = std::move(resolver);
}

bool NameResolvers::Has(NameKind kind) const {
    const int index = static_cast<int>(kind);
    if (index < 0 || index >= kNameKindCount) return false;
    std::shared_lock lock(mutex_);
    return static_cast<bool>(resolvers_[static_cast<size_t>(index)]);
}

int NameResolvers::Resolve(const framework::EString& word, framework::NamedObject*& object) const {
    // The lock is held while the resolvers run, so a resolver must not call Register on this
    // object.
    std::shared_lock lock(mutex_);
    for (const NameResolver& resolver : resolvers_) {
        if (!resolver) continue;
        // A local takes each attempt, so a resolver that sets an object but returns a code out of
        // range leaves nothing in the caller's pointer.
        framework::NamedObject* found = nullptr;
        const int code = resolver(word, found);
        if (tok::IsObjectName(code)) {
            object = found;
            return code;
        }
    }
    object = nullptr;
    return 0;
}

namespace {
constinit framework::ModuleSlot<NameResolvers> gResolvers;
} // namespace

framework::ModuleSlot<NameResolvers>& ResolversSlot() {
    return gResolvers;
}

NameResolvers& Resolvers() {
    // The slot must be filled before this call, as the pointer is dereferenced unchecked.
    return *gResolvers.Get();
}

NameResolver ListResolver(const framework::NamedObjectList* list, int code) {
    return [list, code](const framework::EString& word, framework::NamedObject*& object) {
        object = list ? list->FindByName(word) : nullptr;
        return object ? code : 0;
    };
}

void RegisterSetupVariableResolver(NameResolvers& resolvers) {
    resolvers.Register(NameKind::SetupVariable,
                       [](const framework::EString& word, framework::NamedObject*& object) {
                           // The list is fetched at each lookup, so the resolver may be registered
                           // before the list exists.
                           settings::SetupVariableList* list = settings::Variables();
                           object = list ? list->FindVariable(word) : nullptr;
                           return object ? tok::kSetupVariable : 0;
                       });
}

} // namespace remote
