// NamedObjectRefList: a list of named objects that others own (the kernel's
// tasks, the status flags): it never deletes a member, so it may go while
// its members live on, and a member must leave it before it is deleted.
#pragma once

#include "framework/NamedObjectList.h"

namespace framework {

class NamedObjectRefList : public NamedObjectList {
public:
    NamedObjectRefList() : NamedObjectList(Ownership::Borrows) {}
};

} // namespace framework
