// Calculation terms: the interpreter against the plain recursive evaluator.
// Input: the term in Windows-1252, as files hold it.

#include "app/core/IniFile.h"
#include "fuzz/FuzzSupport.h"
#include "instruments/core/IntegerTerm.h"
#include "tests/support/TermReference.h"

#include <array>

namespace {

// What a file value can hold; longer terms only must not crash or hang.
constexpr qsizetype MaxComparedLength = 2047;

// A CAN FD frame's 64 bytes, so that d8..d63 hold values too.
const std::array<uint8_t, 64> SampleBytes = [] {
    std::array<uint8_t, 64> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(0x12 + 0x22 * i);
    return bytes;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString term = FromWindows1252(fuzz::Bytes(data, size));
    static const VarArray vars = [] {
        VarArray v = MakeDataVariables(SampleBytes.data(), int(SampleBytes.size()));
        v.push_back({QStringLiteral("zero"), 0});
        return v;
    }();
    TIntTerm t;
    int32_t value = 0;
    const bool ok = t.Evaluate(term, vars, value);
    int32_t pos = 0, len = 0;
    const bool hasError = t.GetError(pos, len);
    FUZZ_CHECK(hasError == !t.GetErrorText().isEmpty());
    if (hasError)
        FUZZ_CHECK(!ok && len >= 1 && pos >= 1 && pos - 1 + len <= term.size());
    if (term.size() > MaxComparedLength)
        return 0;

    TermReference::Evaluator ref;
    ref.Vars = &vars;
    int32_t refValue = 0;
    const bool refOk = ref.Evaluate(term, refValue);
    FUZZ_CHECK(ok == refOk);
    if (ok)
        FUZZ_CHECK(value == refValue);
    FUZZ_CHECK(t.GetErrorText() == ref.Text);
    FUZZ_CHECK(pos == ref.Pos);
    if (hasError)
        FUZZ_CHECK(len == ref.Len);
    return 0;
}
