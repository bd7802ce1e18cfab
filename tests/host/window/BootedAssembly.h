// A real boot of the instrument inside a window test: a fresh working
// directory, the resource image the build produced, no listening TCP ports
// (other tests may hold the fixed ones) and a clock twice as fast. Stopping
// runs the shutdown entry and removes the directory.
#pragma once

#include "framework/Boot.h"
#include "framework/StartupOptions.h"
#include "host/Assembly.h"
#include "host/HostOptions.h"
#include "platform/Clock.h"

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

class BootedAssembly {
public:
    // False when the options or the boot failed.
    bool Start(const std::string& tag) {
        dir_ = std::filesystem::temp_directory_path() /
               ("n480-" + tag + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        platform::SetTimeScale(2.0);
        const char* argv[] = {"n480sim", "-r", N480_RESOURCE_IMAGE};
        framework::StartupOptions options;
        framework::ParseResult result;
        if (framework::ParseOptions(3, argv, options, result)) return false;
        framework::boot::SetOptions(options);
        host::HostOptions host;
        host.tcp1Port = 0;
        host.tcp2Port = 0;
        assembly_ = std::make_unique<host::Assembly>(host);
        framework::boot::StartKernel(assembly_->Plan());
        return framework::boot::WaitBootComplete(30000);
    }

    ~BootedAssembly() {
        if (!assembly_) return;
        framework::boot::ShutdownEntry();
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }

    host::Assembly& Get() { return *assembly_; }

private:
    std::filesystem::path dir_, old_;
    std::unique_ptr<host::Assembly> assembly_;
};
