#pragma once
// Child window classes that can be created by name (settings file, instrument files).

#include <QString>
#include <functional>
#include <vector>

class TChildForm;
class TMainServices;

struct TChildWindowClass {
    QString Name;          // "TEmpfangForm"
    bool IsReceiverWindow; // derived from TEmpfangPrototypForm: a new window every time
    std::function<TChildForm*(TMainServices&)> Create;
};

class TChildWindowRegistry {
public:
    void Register(TChildWindowClass windowClass);
    // Case-sensitive lookup by class name; nullptr if not registered.
    const TChildWindowClass* Find(const QString& name) const;
    const std::vector<TChildWindowClass>& Classes() const { return FClasses; }

private:
    std::vector<TChildWindowClass> FClasses;
};
