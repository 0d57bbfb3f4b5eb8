// Calculation terms: the interpreter against the plain recursive evaluator.
// Input: the term in Windows-1252, as files hold it.

#include "app/core/IniFile.h"
#include "fuzz/FuzzSupport.h"
#include "instruments/core/IntegerTerm.h"
#include "tests/support/TermReference.h"

namespace {

// What a file value can hold; longer terms only must not crash or hang.
constexpr qsizetype MaxComparedLength = 2047;

const uint8_t SampleBytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString term = FromWindows1252(fuzz::Bytes(data, size));
    static const VarArray vars = [] {
        VarArray v = MakeDataVariables(SampleBytes);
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
