#include "app/ChildWindowRegistry.h"

void TChildWindowRegistry::Register(TChildWindowClass windowClass) {
    FClasses.push_back(std::move(windowClass));
}

const TChildWindowClass* TChildWindowRegistry::Find(const QString& name) const {
    for (const auto& c : FClasses)
        if (c.Name == name)
            return &c;
    return nullptr;
}
