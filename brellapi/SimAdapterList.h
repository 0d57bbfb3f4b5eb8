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
//   LoadId=0x000                load source: identifier, DLC (FD: 0..15), extended,
//   LoadDlc=0                   CAN FD frames, bit rate switch
//   LoadExtended=0
//   LoadFd=0
//   LoadBrs=0
//   DataBitRate=0               kbit/s of a CAN FD bus's data phase; 0 classic
//   Bus=                        simulated adapters with the same name share one bus
//   UnplugAfterMs=0             faults, counted from opening (0 = never)
//   ErrorWarningAfterMs=0
//   ErrorPassiveAfterMs=0
//   BusOffAfterMs=0
//   StallAfterMs=0              the library's worker stops once, for
//   StallForMs=0                StallForMs (its receive FIFO may overflow)
//
// Real adapters instead of a simulated one (see realbus/BusSettings.h):
//   Source=socketcan            Interface=can0
//   Source=slcan                Device=/dev/ttyACM0, SerialBaud=115200,
//                               DeviceTimeStamps=0
//
// Numbers are decimal or 0x-hexadecimal; any other value keeps the key's
// default and is reported. An adapter whose Source or real-bus keys cannot
// be used keeps its reasons in `Errors` (in the notices' language) and is
// not opened.

#include "brellapi/NoticeText.h"
#include "brellapi/realbus/BusSettings.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <string>
#include <vector>

namespace brellsim {

enum class SourceKind { Vehicle, Replay, Load, None, SocketCan, Slcan };

struct AdapterConfig {
    std::string Serial = "SIM00001";
    std::string Description = "Brell-CAN Simulator";
    SourceKind Source = SourceKind::Vehicle;
    std::string ReplayFile;
    uint32_t LoadId = 0;
    uint8_t LoadDlc = 0;
    bool LoadExtended = false;
    bool LoadFd = false, LoadBrs = false;
    uint32_t DataBitRate = 0; // kbit/s, unless the application sets one
    std::string BusName;      // empty: a bus of its own
    uint32_t UnplugAfterMs = 0;
    uint32_t ErrorWarningAfterMs = 0;
    uint32_t ErrorPassiveAfterMs = 0;
    uint32_t BusOffAfterMs = 0;
    uint32_t StallAfterMs = 0;
    uint32_t StallForMs = 0;
    realbus::BusSettings Bus; // SocketCan, Slcan
    std::string Origin;       // "brellapi.ini [Adapter1]", for messages
    std::vector<std::string> Errors;

    bool IsReal() const { return Source == SourceKind::SocketCan || Source == SourceKind::Slcan; }
};

constexpr std::size_t MaxSerialLength = 9;
constexpr uint32_t MaxDataBitRate = 10000; // kbit/s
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

// Numbers are decimal digits or "0x"/"0X" and hexadecimal digits, with
// blanks around them, up to 4294967295. Nothing else: no sign, no octal, no
// trailing text. False leaves value as it was.
inline bool ParseConfigNumber(const std::string& text, uint32_t& value) {
    const std::string t = Trim(text);
    const bool hex = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    const std::size_t first = hex ? 2 : 0;
    if (t.size() == first)
        return false;
    uint64_t v = 0;
    for (std::size_t i = first; i < t.size(); ++i) {
        const char c = t[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
        if (v > 0xFFFFFFFFull)
            return false;
    }
    value = static_cast<uint32_t>(v);
    return true;
}

inline std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Reads the adapters from ini text; relative replay files are taken from
// baseDir. A number key whose value is no number keeps its default; each
// such line adds a sentence to problems (if given) naming the file (name).
inline std::vector<AdapterConfig> ReadAdapterList(std::istream& in, const std::string& baseDir,
                                                  const std::string& name,
                                                  std::vector<std::string>* problems = nullptr) {
    std::vector<AdapterConfig> list;
    std::vector<bool> described; // per adapter: its own Description key
    AdapterConfig* current = nullptr;
    std::string line;
    std::size_t lineNo = 0;
    const std::string fileName = name.substr(name.find_last_of('/') + 1);
    while (std::getline(in, line)) {
        ++lineNo;
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            const std::string section = Lower(Trim(line.substr(1, line.size() - 2)));
            if (section.rfind("adapter", 0) == 0) {
                list.emplace_back();
                described.push_back(false);
                current = &list.back();
                current->Origin = fileName + " " + line;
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
        // An empty value means the default; anything else must be a number.
        const auto number = [&](uint32_t& target) {
            if (value.empty() || ParseConfigNumber(value, target))
                return;
            if (problems)
                problems->push_back(name + " line " + std::to_string(lineNo) + ": \"" + value +
                                    "\" is no decimal or 0x-hexadecimal number; " + Trim(line.substr(0, eq)) +
                                    " keeps its default");
        };
        if (key == "serial")
            current->Serial = value.substr(0, MaxSerialLength);
        else if (key == "description") {
            current->Description = value.substr(0, MaxDescriptionLength);
            described.back() = true;
        } else if (key == "source") {
            const std::string v = Lower(value);
            current->Source = v == "replay"      ? SourceKind::Replay
                              : v == "load"      ? SourceKind::Load
                              : v == "none"      ? SourceKind::None
                              : v == "socketcan" ? SourceKind::SocketCan
                              : v == "slcan"     ? SourceKind::Slcan
                                                 : SourceKind::Vehicle;
            // A mistyped real adapter must not quietly become a simulated one.
            if (!value.empty() && v != "vehicle" && current->Source == SourceKind::Vehicle)
                current->Errors.push_back(brelltext::Say(
                    "%1: Source=„%2“ ist unbekannt (vehicle, replay, load, none, socketcan, slcan)",
                    "%1: Source=\"%2\" is unknown (vehicle, replay, load, none, socketcan, slcan)",
                    {current->Origin, value}));
        } else if (std::string busProblem; realbus::ReadBusKey(key, value, current->Bus, busProblem)) {
            if (!busProblem.empty())
                current->Errors.push_back(current->Origin + ": " + busProblem);
        } else if (key == "replayfile")
            current->ReplayFile = (!value.empty() && value[0] != '/') ? baseDir + "/" + value : value;
        else if (key == "loadid")
            number(current->LoadId);
        else if (key == "loaddlc") {
            uint32_t dlc = current->LoadDlc;
            number(dlc);
            current->LoadDlc = static_cast<uint8_t>(dlc > 15 ? 15 : dlc); // classic frames carry 8 of them
        } else if (key == "loadextended" || key == "loadfd" || key == "loadbrs") {
            bool& flag = key == "loadextended" ? current->LoadExtended
                         : key == "loadfd"     ? current->LoadFd
                                               : current->LoadBrs;
            uint32_t on = flag ? 1 : 0;
            number(on);
            flag = on != 0;
        } else if (key == "databitrate") {
            uint32_t rate = 0;
            if (!value.empty() && (!ParseConfigNumber(value, rate) || rate > MaxDataBitRate))
                current->Errors.push_back(
                    brelltext::Say("%1: DataBitRate=„%2“ ist keine Datenrate in kBit/s (0 bis %3)",
                                   "%1: DataBitRate=\"%2\" is no data bit rate in kbit/s (0 to %3)",
                                   {current->Origin, value, std::to_string(MaxDataBitRate)}));
            else
                current->DataBitRate = rate;
        } else if (key == "bus")
            current->BusName = value;
        else if (key == "unplugafterms")
            number(current->UnplugAfterMs);
        else if (key == "errorwarningafterms")
            number(current->ErrorWarningAfterMs);
        else if (key == "errorpassiveafterms")
            number(current->ErrorPassiveAfterMs);
        else if (key == "busoffafterms")
            number(current->BusOffAfterMs);
        else if (key == "stallafterms")
            number(current->StallAfterMs);
        else if (key == "stallforms")
            number(current->StallForMs);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        AdapterConfig& a = list[i];
        if (!a.IsReal())
            continue;
        if (!a.BusName.empty())
            a.Errors.push_back(brelltext::Say("%1: Bus=„%2“ gilt nur für simulierte Adapter",
                                              "%1: Bus=\"%2\" applies to simulated adapters only",
                                              {a.Origin, a.BusName}));
        const bool socketCan = a.Source == SourceKind::SocketCan;
        const std::string missing =
            realbus::MissingBusKey(socketCan ? realbus::BusKind::SocketCan : realbus::BusKind::Slcan, a.Bus);
        if (!missing.empty())
            a.Errors.push_back(a.Origin + ": " + missing);
        // The user's adapter list should not call a real adapter a simulator.
        if (!described[i])
            a.Description = (socketCan ? "SocketCAN " + a.Bus.InterfaceName : "slcan " + a.Bus.Device)
                                .substr(0, MaxDescriptionLength);
    }
    return list;
}

// The adapters without a configuration file: the machine's SocketCAN
// interfaces, then the one simulated adapter.
inline std::vector<AdapterConfig> DefaultAdapterList(const std::vector<std::string>& canInterfaces) {
    std::vector<AdapterConfig> list;
    for (const realbus::FoundAdapter& f : realbus::SocketCanAdapters(canInterfaces, MaxSerialLength)) {
        AdapterConfig a;
        a.Serial = f.Serial;
        a.Description = f.Description.substr(0, MaxDescriptionLength);
        a.Source = SourceKind::SocketCan;
        a.Bus.InterfaceName = f.InterfaceName;
        list.push_back(a);
    }
    list.emplace_back();
    return list;
}

// Reads the adapters from an ini file. No file: the default list, with the
// CAN interfaces canInterfaces() names. A file without adapter sections: no
// adapter at all.
template <typename Interfaces>
std::vector<AdapterConfig> ReadAdapterList(const std::string& iniPath, std::vector<std::string>* problems,
                                           Interfaces canInterfaces) {
    std::ifstream in(iniPath);
    if (!in)
        return DefaultAdapterList(canInterfaces());
    return ReadAdapterList(in, DirectoryOf(iniPath), iniPath, problems);
}

} // namespace brellsim
