#pragma once
// Child-window order: the window that had the focus most recently first,
// then the others by how recently they had it, windows that never had it
// last in creation order.

#include <cstdint>
#include <vector>

class TActivationOrder {
public:
    void Created(const void* window);
    void Activated(const void* window);
    void Removed(const void* window);

    // Fills out (cleared first; no allocation once it has grown).
    void Order(std::vector<const void*>& out) const;
    std::vector<const void*> Order() const;
    bool Contains(const void* window) const;

private:
    struct TEntry {
        const void* Window;
        uint64_t LastActivation; // 0: never had the focus
    };
    std::vector<TEntry> FEntries; // creation order
    uint64_t FClock = 0;
};
