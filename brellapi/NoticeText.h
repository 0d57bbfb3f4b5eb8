#pragma once
// The language of the lines the library has for the user: German unless the
// application asks for English (CanSetNoticeLanguage). Every line is a whole
// sentence in each language with its arguments put in, never one assembled
// from translated pieces. Plain C++ like the rest of the library.

#include <atomic>
#include <initializer_list>
#include <string>

namespace brelltext {

enum class Language { German, English };

// Read on the library's threads while a line is made; set before the
// adapters open. One per shared library or test program.
inline std::atomic<Language> NoticeLanguage{Language::German};

inline void SetLanguage(Language language) {
    NoticeLanguage.store(language, std::memory_order_relaxed);
}

inline bool English() {
    return NoticeLanguage.load(std::memory_order_relaxed) == Language::English;
}

// german or english, whichever the lines speak, with %1 .. %9 replaced by
// args (an argument's own '%' stays as it is).
inline std::string Say(const char* german, const char* english,
                       std::initializer_list<std::string> args = {}) {
    const char* text = English() ? english : german;
    std::string line;
    for (const char* p = text; *p; ++p) {
        const std::size_t n = p[1] >= '1' && p[1] <= '9' ? static_cast<std::size_t>(p[1] - '1') : args.size();
        if (*p == '%' && n < args.size()) {
            line += args.begin()[n];
            ++p;
        } else {
            line += *p;
        }
    }
    return line;
}

} // namespace brelltext
