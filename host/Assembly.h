// The program's assembly: wires every module's initialisation, start and
// shutdown into the boot plan, in boot order.
#pragma once

#include "framework/Boot.h"
#include "host/HostOptions.h"

#include <memory>

class AMXSemaphore;

class Assembly {
public:
    explicit Assembly(const HostOptions& host);
    ~Assembly();
    BootPlan& Plan() { return plan_; }

private:
    void wireStorage();

    HostOptions host_;
    BootPlan plan_;
    std::unique_ptr<AMXSemaphore> boardSemaphore_;
};
