#pragma once
// Lines the library has for the user (why an adapter did not open or was
// lost, where an adapter's own settings differ), taken one at a time by the
// application. Bounded: the oldest line goes when a new one finds it full.

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>

namespace brellsim {

class NoticeQueue {
public:
    static constexpr std::size_t Capacity = 64;

    void Add(std::string line) {
        if (FLines.size() >= Capacity)
            FLines.pop_front();
        FLines.push_back(std::move(line));
    }

    // Copies the oldest line into text (cut at a character boundary to fit
    // size - 1 bytes, zero-terminated) and drops it; its length, or -1.
    int32_t Take(char* text, int32_t size) {
        if (FLines.empty() || !text || size <= 0)
            return -1;
        const std::string& line = FLines.front();
        std::size_t n = std::min<std::size_t>(line.size(), static_cast<std::size_t>(size) - 1);
        while (n > 0 && n < line.size() && (static_cast<unsigned char>(line[n]) & 0xC0) == 0x80)
            --n; // not inside a UTF-8 sequence
        std::memcpy(text, line.data(), n);
        text[n] = '\0';
        FLines.pop_front();
        return static_cast<int32_t>(n);
    }

    bool Empty() const { return FLines.empty(); }

private:
    std::deque<std::string> FLines;
};

} // namespace brellsim
