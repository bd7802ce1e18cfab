#include "host/Assembly.h"

#include "framework/AMXSemaphore.h"
#include "storage/StorageModule.h"

Assembly::Assembly(const HostOptions& host) : host_(host) {
    plan_.createDevices = [this] {
        boardSemaphore_ = std::make_unique<AMXSemaphore>("pcsm", AMXSemaphore::kResource);
    };
    wireStorage();
    plan_.shutdown.push_back([this] { boardSemaphore_.reset(); });
}

Assembly::~Assembly() = default;

void Assembly::wireStorage() {
    plan_.Set(BootStep::Storage, [this] {
        const StartupOptions& o = boot::Options();
        storage::StorageOptions so;
        so.configFileName = o.configFile;
        so.resourceFileName = o.resourceFile;
        so.dataSize = o.dataSize;
        storage::InitStorage(so, *boardSemaphore_);
    });
    plan_.Set(BootStep::RemoveResources, [] { storage::RemoveResourceDevice(); });
    plan_.shutdown.push_back([] { storage::ShutdownStorage(); });
}
