#pragma once
// The simulated adapters of the stand-in library, read from brellapi.ini.
//
// Header-only plain C++ so that both the library (no Qt) and the
// application's adapter enumeration read the same file the same way.
//
//   [Adapter1]                  one section per adapter, in file order
//   Serial=SIM00001             at most 9 characters
//   Description=Brell-CAN Simulator
//   Source=vehicle              vehicle | replay | load | none
//   ReplayFile=drive.log        candump log, relative to the ini's folder
//   LoadId=0x000                load source: identifier, DLC, extended
//   LoadDlc=0
//   LoadExtended=0
//   UnplugAfterMs=0             faults, counted from opening (0 = never)
//   ErrorWarningAfterMs=0
//   ErrorPassiveAfterMs=0
//   BusOffAfterMs=0

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace brellsim {

enum class SourceKind { Vehicle, Replay, Load, None };

struct AdapterConfig {
    std::string serial = "SIM00001";
    std::string description = "Brell-CAN Simulator";
    SourceKind source = SourceKind::Vehicle;
    std::string replayFile;
    uint32_t loadId = 0;
    uint8_t loadDlc = 0;
    bool loadExtended = false;
    uint32_t unplugAfterMs = 0;
    uint32_t errorWarningAfterMs = 0;
    uint32_t errorPassiveAfterMs = 0;
    uint32_t busOffAfterMs = 0;
};

constexpr std::size_t MaxSerialLength = 9;
constexpr std::size_t MaxDescriptionLength = 64;
constexpr const char* ConfigFileName = "brellapi.ini";

inline std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

inline std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Decimal or 0x-hexadecimal; 0 for anything else.
inline uint32_t ParseNumber(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty())
        return 0;
    char* end = nullptr;
    const unsigned long v = std::strtoul(t.c_str(), &end, 0);
    return (end && *end == '\0') ? static_cast<uint32_t>(v) : 0;
}

inline std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Reads the adapters from an ini file. No file: the one default adapter.
// A file without adapter sections: no adapter at all.
inline std::vector<AdapterConfig> ReadAdapterList(const std::string& iniPath) {
    std::ifstream in(iniPath);
    if (!in)
        return {AdapterConfig{}};
    std::vector<AdapterConfig> list;
    AdapterConfig* current = nullptr;
    const std::string baseDir = DirectoryOf(iniPath);
    std::string line;
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string section = Lower(Trim(line.substr(1, line.size() - 2)));
            if (section.rfind("adapter", 0) == 0) {
                list.emplace_back();
                current = &list.back();
            } else {
                current = nullptr;
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (!current || eq == std::string::npos)
            continue;
        const std::string key = Lower(Trim(line.substr(0, eq)));
        const std::string value = Trim(line.substr(eq + 1));
        if (key == "serial")
            current->serial = value.substr(0, MaxSerialLength);
        else if (key == "description")
            current->description = value.substr(0, MaxDescriptionLength);
        else if (key == "source") {
            const std::string v = Lower(value);
            current->source = v == "replay" ? SourceKind::Replay
                              : v == "load" ? SourceKind::Load
                              : v == "none" ? SourceKind::None
                                            : SourceKind::Vehicle;
        } else if (key == "replayfile")
            current->replayFile = (!value.empty() && value[0] != '/') ? baseDir + "/" + value : value;
        else if (key == "loadid")
            current->loadId = ParseNumber(value);
        else if (key == "loaddlc")
            current->loadDlc = static_cast<uint8_t>(ParseNumber(value) > 8 ? 8 : ParseNumber(value));
        else if (key == "loadextended")
            current->loadExtended = ParseNumber(value) != 0;
        else if (key == "unplugafterms")
            current->unplugAfterMs = ParseNumber(value);
        else if (key == "errorwarningafterms")
            current->errorWarningAfterMs = ParseNumber(value);
        else if (key == "errorpassiveafterms")
            current->errorPassiveAfterMs = ParseNumber(value);
        else if (key == "busoffafterms")
            current->busOffAfterMs = ParseNumber(value);
    }
    return list;
}

} // namespace brellsim
