// The stand-in adapter library's configuration: brellapi.ini and the init,
// options and open strings. Everything reads, within the documented limits.
// Input: the ini text, then after a NUL byte an option string.

#include "brellapi/OptionString.h"
#include "brellapi/SimAdapterList.h"
#include "fuzz/FuzzSupport.h"

#include <sstream>
#include <string>

using namespace brellsim;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string all(reinterpret_cast<const char*>(data), size);
    const std::size_t nul = all.find('\0');
    std::istringstream ini(all.substr(0, nul));
    std::vector<std::string> problems;
    for (const AdapterConfig& a : ReadAdapterList(ini, "/adapters", "brellapi.ini", &problems)) {
        FUZZ_CHECK(a.Serial.size() <= MaxSerialLength);
        FUZZ_CHECK(a.Description.size() <= MaxDescriptionLength);
        FUZZ_CHECK(a.LoadDlc <= 15);
        FUZZ_CHECK(a.DataBitRate <= MaxDataBitRate);
        FUZZ_CHECK(a.BusName.empty() || !a.IsReal() || !a.Errors.empty());
        FUZZ_CHECK(a.ReplayFile.empty() || a.ReplayFile[0] == '/');
    }
    for (const std::string& p : problems)
        FUZZ_CHECK(p.rfind("brellapi.ini line ", 0) == 0);

    if (nul == std::string::npos)
        return 0;
    const OptionString options(all.c_str() + nul + 1);
    for (const char* key : {"CanRxDMode", "CanRxDFifoSize", "CanTxDFifoSize", "CanRxDBufferSize",
                            "ComDrvType", "Snr", "CfgFile", "AutoConnect"}) {
        const std::size_t before = options.Problems().size();
        const uint32_t v = options.Number(key, 12345);
        uint32_t parsed = 0;
        const bool readable = ParseConfigNumber(options.Text(key), parsed);
        FUZZ_CHECK(v == (readable ? parsed : 12345u));
        FUZZ_CHECK(options.Problems().size() == before + (readable || options.Text(key).empty() ? 0 : 1));
        (void)options.Has(key);
    }
    const InitSettings init = ReadInitString(options);
    FUZZ_CHECK(init.RxBatch >= 1 && init.RxBatch <= MaxRxBatch);
    FUZZ_CHECK(init.RxFifoSize >= 1 && init.TxFifoSize >= 1);
    return 0;
}
