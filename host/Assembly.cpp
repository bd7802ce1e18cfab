#include "host/Assembly.h"

Assembly::Assembly(const HostOptions& host) : host_(host) {}

Assembly::~Assembly() = default;
