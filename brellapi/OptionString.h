#pragma once
// key=value pairs separated by ";" as the init, options and open strings
// carry them. Keys compare without regard to case; unknown keys are ignored
// by the reader. Numbers are read as in brellapi.ini (decimal or
// 0x-hexadecimal); a value that is none gives the default and a problem.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "brellapi/SimAdapterList.h"

namespace brellsim {

class OptionString {
public:
    explicit OptionString(const char* text) {
        const std::string s = text ? text : "";
        std::size_t pos = 0;
        while (pos <= s.size()) {
            std::size_t end = s.find(';', pos);
            if (end == std::string::npos)
                end = s.size();
            const std::string item = s.substr(pos, end - pos);
            const std::size_t eq = item.find('=');
            if (eq != std::string::npos)
                FValues[Lower(Trim(item.substr(0, eq)))] = Trim(item.substr(eq + 1));
            pos = end + 1;
        }
    }

    bool Has(const std::string& key) const { return FValues.count(Lower(key)) != 0; }
    std::string Text(const std::string& key, const std::string& def = {}) const {
        const auto it = FValues.find(Lower(key));
        return it == FValues.end() ? def : it->second;
    }
    uint32_t Number(const std::string& key, uint32_t def) const {
        const auto it = FValues.find(Lower(key));
        if (it == FValues.end() || it->second.empty())
            return def;
        uint32_t v = def;
        if (!ParseConfigNumber(it->second, v))
            FProblems.push_back(key + "=" + it->second + " is no decimal or 0x-hexadecimal number; " +
                                std::to_string(def) + " is used");
        return v;
    }

    // One sentence per number that could not be read, in the order asked.
    const std::vector<std::string>& Problems() const { return FProblems; }

private:
    std::map<std::string, std::string> FValues;
    mutable std::vector<std::string> FProblems;
};

// The receive callback's buffer is allocated up front from CanRxDBufferSize;
// a bound keeps a wild value from taking the process down.
constexpr uint32_t MaxRxBatch = 65536;

// What the library takes from its init string.
struct InitSettings {
    uint32_t RxFifoSize = 4096;
    uint32_t TxFifoSize = 255;
    uint32_t RxBatch = 50; // frames per receive callback
    bool ComUsb = true;
    std::string ConfigFile;
    std::vector<std::string> Problems; // numbers that could not be used
};

inline InitSettings ReadInitString(const OptionString& o) {
    InitSettings s;
    const bool bufferMode = o.Number("CanRxDMode", 1) != 0;
    s.RxFifoSize = std::max<uint32_t>(o.Number("CanRxDFifoSize", s.RxFifoSize), 1);
    s.TxFifoSize = std::max<uint32_t>(o.Number("CanTxDFifoSize", s.TxFifoSize), 1);
    const uint32_t batch = o.Number("CanRxDBufferSize", s.RxBatch);
    s.RxBatch = bufferMode ? std::clamp<uint32_t>(batch, 1, MaxRxBatch) : 1;
    s.ComUsb = o.Number("ComDrvType", 1) != 0;
    s.ConfigFile = o.Text("CfgFile");
    s.Problems = o.Problems();
    if (bufferMode && batch > MaxRxBatch)
        s.Problems.push_back("CanRxDBufferSize=" + std::to_string(batch) + " is more than " +
                             std::to_string(MaxRxBatch) + "; " + std::to_string(MaxRxBatch) + " is used");
    return s;
}

} // namespace brellsim
