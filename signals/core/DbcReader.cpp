#include "signals/core/DbcReader.h"

#include "signals/core/SignalCodec.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

bool TDbcReadResult::HasErrors() const {
    return std::any_of(Diagnostics.begin(), Diagnostics.end(),
                       [](const TDiagnostic& d) { return d.Severity == TDiagnostic::Error; });
}

namespace {

// ---- Text ---------------------------------------------------------------

bool IsUtf8(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned minimum;
        if ((c & 0xE0) == 0xC0) {
            extra = 1;
            minimum = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            minimum = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            minimum = 0x10000;
        } else {
            return false;
        }
        unsigned code = c & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i + k] & 0x3F);
        }
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// Windows-1252 differs from Latin-1 only in 0x80..0x9F.
constexpr char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString FromCp1252(QByteArrayView bytes) {
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        out[i] = (c >= 0x80 && c < 0xA0) ? QChar(Cp1252High[c - 0x80]) : QChar(c);
    }
    return text;
}

// ---- Numbers (never the C locale's strtod) --------------------------------

bool ParseDouble(QByteArrayView text, double& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+')
        ++b;
    const auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

bool ParseU64(QByteArrayView text, uint64_t& value) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+')
        ++b;
    const auto r = std::from_chars(b, e, value);
    return r.ec == std::errc() && r.ptr == e;
}

// A value-table key: unsigned up to 2^64-1, or negative in two's complement.
bool ParseKey(QByteArrayView text, uint64_t& value) {
    if (!text.isEmpty() && text[0] == '-') {
        int64_t v;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
            value = uint64_t(v);
            return true;
        }
    } else if (ParseU64(text, value)) {
        return true;
    }
    double d; // "1.0" or "1e3" as some writers put it
    if (!ParseDouble(text, d) || d != std::floor(d) || d < -9223372036854775808.0 ||
        d >= 18446744073709551616.0)
        return false;
    value = d < 0 ? uint64_t(int64_t(d)) : uint64_t(d);
    return true;
}

// ---- Tokens -------------------------------------------------------------

enum class TKind : uint8_t { End, Ident, Number, String, Punct };

struct TToken {
    TKind Kind = TKind::End;
    QByteArrayView Text; // a string's contents between the quotes, escapes still in
    int Line = 0;
    bool LineStart = false; // first token of its line
    bool Indented = false;  // first token of its line, not in column 0
    bool Unterminated = false;
    bool DigitName = false; // an identifier that begins with a digit ("0_COUNTER")

    bool Is(char c) const { return Kind == TKind::Punct && Text.size() == 1 && Text[0] == c; }
    bool IsWord(const char* word) const { return Kind == TKind::Ident && Text == QByteArrayView(word); }
};

bool IsIdentStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsIdentChar(unsigned char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

class TLexer {
public:
    explicit TLexer(QByteArrayView bytes) : FData(bytes) {}

    TToken Next() {
        TToken t;
        SkipSpace();
        t.Line = FState.Line;
        t.LineStart = FState.AtLineStart;
        t.Indented = FState.AtLineStart && FState.Indented;
        FState.AtLineStart = false;
        const qsizetype n = FData.size();
        qsizetype& pos = FState.Pos;
        if (pos >= n)
            return t;
        const char* d = FData.data();
        const qsizetype start = pos;
        const char c = d[pos];
        if (c == '"') {
            t.Kind = TKind::String;
            qsizetype i = pos + 1;
            int line = FState.Line;
            bool closed = false;
            // A quote after one whose string ran to the end unclosed was
            // passed over by that scan as an escaped one: its own scan would
            // take the same steps to the end. Not scanning again keeps a
            // file of such lines linear.
            if (FUnclosedFrom >= 0 && pos > FUnclosedFrom)
                i = n;
            while (i < n) {
                if (d[i] == '"') {
                    closed = true;
                    break;
                }
                if (d[i] == '\\' && i + 1 < n && d[i + 1] != '\n')
                    ++i;
                else if (d[i] == '\n' && StartsStatement(i + 1))
                    break; // the quote was never closed; the next statement begins
                if (d[i] == '\n')
                    ++line;
                ++i;
            }
            if (!closed) {
                // Give up on this string and go on where the next statement
                // begins (or at the next line).
                t.Unterminated = true;
                if (i >= n && FUnclosedFrom < 0)
                    FUnclosedFrom = pos;
                qsizetype eol = start;
                while (eol < n && d[eol] != '\n')
                    ++eol;
                t.Text = FData.sliced(start + 1, eol - start - 1);
                if (i < n) {
                    FState.Line = line;
                    pos = i;
                } else {
                    pos = eol;
                }
                return t;
            }
            t.Text = FData.sliced(start + 1, i - start - 1);
            FState.Line = line;
            pos = i + 1;
            return t;
        }
        const bool signOrDot = (c == '-' || c == '+' || c == '.');
        if (IsDigit(c) ||
            (signOrDot && pos + 1 < n &&
             (IsDigit(d[pos + 1]) || (d[pos + 1] == '.' && pos + 2 < n && IsDigit(d[pos + 2]))))) {
            t.Kind = TKind::Number;
            qsizetype i = pos;
            if (d[i] == '-' || d[i] == '+')
                ++i;
            while (i < n && IsDigit(d[i]))
                ++i;
            if (i < n && d[i] == '.') {
                ++i;
                while (i < n && IsDigit(d[i]))
                    ++i;
            }
            if (i < n && (d[i] == 'e' || d[i] == 'E')) {
                qsizetype j = i + 1;
                if (j < n && (d[j] == '-' || d[j] == '+'))
                    ++j;
                if (j < n && IsDigit(d[j])) {
                    while (j < n && IsDigit(d[j]))
                        ++j;
                    i = j;
                }
            }
            // Digits that run on into a name ("0_COUNTER", "2017_5") are
            // that name, as other readers take them.
            if (IsDigit(c) && i < n && IsIdentStart(static_cast<unsigned char>(d[i])) &&
                !FData.sliced(start, i - start).contains('.')) {
                while (i < n && IsIdentChar(static_cast<unsigned char>(d[i])))
                    ++i;
                t.Kind = TKind::Ident;
                t.DigitName = true;
            }
            t.Text = FData.sliced(start, i - start);
            pos = i;
            return t;
        }
        if (IsIdentStart(static_cast<unsigned char>(c))) {
            t.Kind = TKind::Ident;
            qsizetype i = pos + 1;
            while (i < n && IsIdentChar(static_cast<unsigned char>(d[i])))
                ++i;
            t.Text = FData.sliced(start, i - start);
            pos = i;
            return t;
        }
        t.Kind = TKind::Punct;
        t.Text = FData.sliced(start, 1);
        ++pos;
        return t;
    }

    // The token after the one just returned, without taking it.
    TToken Peek() {
        const TState saved = FState;
        TToken t = Next();
        FState = saved;
        return t;
    }

private:
    // Whether the line at pos begins with a statement that only appears at
    // the start of a line ("BO_ ", "CM_ ", ...): a string running into it
    // has lost its closing quote.
    bool StartsStatement(qsizetype pos) const {
        static const QByteArrayView starts[] = {"BO_ ",       "SG_ ",          "CM_ ",         "BA_ ",
                                                "BA_DEF_ ",   "BA_DEF_DEF_ ",  "VAL_ ",        "VAL_TABLE_ ",
                                                "BO_TX_BU_ ", "SIG_VALTYPE_ ", "SG_MUL_VAL_ ", "SIG_GROUP_ ",
                                                "EV_ "};
        while (pos < FData.size() && (FData[pos] == ' ' || FData[pos] == '\t'))
            ++pos;
        const QByteArrayView rest = FData.sliced(pos, std::min<qsizetype>(FData.size() - pos, 16));
        for (const QByteArrayView start : starts)
            if (rest.startsWith(start))
                return true;
        return false;
    }

    void SkipSpace() {
        const qsizetype n = FData.size();
        const char* d = FData.data();
        while (FState.Pos < n) {
            const char c = d[FState.Pos];
            if (c == '\n') {
                ++FState.Line;
                FState.AtLineStart = true;
                FState.Indented = false;
            } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
                if (FState.AtLineStart)
                    FState.Indented = true;
            } else {
                break;
            }
            ++FState.Pos;
        }
    }

    struct TState {
        qsizetype Pos = 0;
        int Line = 1;
        bool AtLineStart = true;
        bool Indented = false;
    };
    QByteArrayView FData;
    TState FState;
    qsizetype FUnclosedFrom = -1; // a quote whose string ran unclosed to the end
};

// ---- Reader -------------------------------------------------------------

enum class TMuxRole : uint8_t { None, Multiplexor, Selected, SelectedMultiplexor, Bare };

struct TSignalExtra {
    TMuxRole Role = TMuxRole::None;
    uint64_t Value = 0; // of mN
    int Line = 0;
    bool Broken = false; // an error already said why it is not decoded
    bool HasStartValue = false;
};

struct TMuxRule { // SG_MUL_VAL_
    QString Signal;
    QString Multiplexor;
    std::vector<TMuxRange> Ranges;
    int Line = 0;
};

struct TMessageExtra {
    std::vector<TSignalExtra> Signals;
    std::vector<TMuxRule> MuxRules;
    QHash<QString, int> SignalIndex; // by name: looked up once per statement that names a signal
    bool HasCycleTime = false;

    int IndexOf(const QString& name) const { return SignalIndex.value(name, -1); }
};

const char* const Keywords[] = {"VERSION",
                                "NS_",
                                "NS_DESC_",
                                "BS_",
                                "BU_",
                                "BO_",
                                "SG_",
                                "CM_",
                                "BA_DEF_",
                                "BA_",
                                "VAL_",
                                "CAT_DEF_",
                                "CAT_",
                                "FILTER",
                                "BA_DEF_DEF_",
                                "EV_",
                                "EV_DATA_",
                                "ENVVAR_DATA_",
                                "SGTYPE_",
                                "SGTYPE_VAL_",
                                "BA_DEF_SGTYPE_",
                                "BA_SGTYPE_",
                                "SIG_TYPE_REF_",
                                "VAL_TABLE_",
                                "SIG_GROUP_",
                                "SIG_VALTYPE_",
                                "SIGTYPE_VALTYPE_",
                                "BO_TX_BU_",
                                "BA_DEF_REL_",
                                "BA_REL_",
                                "BA_DEF_DEF_REL_",
                                "BU_SG_REL_",
                                "BU_EV_REL_",
                                "BU_BO_REL_",
                                "SG_MUL_VAL_",
                                "BA_DEF_DEF_REL_"};

bool IsKeyword(QByteArrayView word) {
    for (const char* k : Keywords)
        if (word == QByteArrayView(k))
            return true;
    return false;
}

// The message a signal-less pseudo message some tools write holds signals
// that belong to no frame.
constexpr uint32_t IndependentSignalsId = 0xC0000000u;

class TParser {
    Q_DECLARE_TR_FUNCTIONS(TDbcReader)

public:
    TParser(QByteArrayView bytes, const QString& file) : FLexer(bytes), FFile(file), FUtf8(IsUtf8(bytes)) {
        FDb = std::make_shared<TDatabase>();
        FDb->File = file;
    }

    TDbcReadResult Run() {
        Advance();
        while (FTok.Kind != TKind::End) {
            if (FTok.Kind != TKind::Ident || !FTok.LineStart) {
                Error(FTok.Line,
                      tr("unerwartetes '%1'; bis zur nächsten Anweisung übersprungen").arg(Str(FTok.Text)));
                // Not to the next ';': a run of them would give an error for every other one.
                Advance();
                while (FTok.Kind != TKind::End && !(FTok.Kind == TKind::Ident && FTok.LineStart))
                    Advance();
                continue;
            }
            const QByteArrayView word = FTok.Text;
            if (IsKeyword(word))
                ++FStatements;
            if (word != "SG_")
                FCurrent = -1;
            if (word == "SG_")
                ReadSignal();
            else if (word == "BO_")
                ReadMessage();
            else if (word == "CM_")
                ReadComment();
            else if (word == "VAL_")
                ReadValues();
            else if (word == "VAL_TABLE_")
                ReadValueTable();
            else if (word == "BA_DEF_DEF_")
                ReadAttributeDefault();
            else if (word == "BA_")
                ReadAttribute();
            else if (word == "SIG_VALTYPE_")
                ReadValueType();
            else if (word == "SG_MUL_VAL_")
                ReadMuxRule();
            else if (word == "BO_TX_BU_")
                ReadTransmitters();
            else if (word == "BU_")
                ReadNodes();
            else if (word == "VERSION")
                ReadVersion();
            else if (word == "NS_")
                ReadNewSymbols();
            else if (word == "BS_")
                SkipLine();
            else {
                if (!IsKeyword(word))
                    Warning(FTok.Line, tr("unbekanntes Schlüsselwort %1 übersprungen").arg(Str(word)));
                Advance();
                SkipStatement();
            }
        }
        Finish();
        std::stable_sort(FDiagnostics.begin(), FDiagnostics.end(),
                         [](const TDiagnostic& a, const TDiagnostic& b) { return a.Line < b.Line; });
        TDbcReadResult result;
        result.Database = std::move(FDb);
        result.Diagnostics = std::move(FDiagnostics);
        result.Statements = FStatements;
        return result;
    }

private:
    // ---- helpers

    void Advance() {
        FTok = FLexer.Next();
        if (FTok.DigitName && !FDigitNames.contains(FTok.Text)) {
            if (FDigitNames.isEmpty())
                FFirstDigitName = FTok;
            FDigitNames.insert(FTok.Text);
        }
    }

    bool AtStatementStart() const {
        return FTok.Kind == TKind::End ||
               (FTok.Kind == TKind::Ident && FTok.LineStart && IsKeyword(FTok.Text));
    }

    // To the end of the statement: past its ';', or to the next keyword
    // that starts a line.
    void SkipStatement() {
        while (!AtStatementStart()) {
            if (FTok.Is(';')) {
                Advance();
                return;
            }
            Advance();
        }
    }

    void SkipLine() {
        Advance();
        while (FTok.Kind != TKind::End && !FTok.LineStart)
            Advance();
    }

    // A statement's closing ';'. A missing one is forgiven when the next
    // statement has begun.
    void EndStatement(const char* keyword, int line) {
        if (FTok.Is(';')) {
            Advance();
            return;
        }
        if (AtStatementStart()) {
            Warning(line, tr("%1 ohne schließendes ';'").arg(QLatin1String(keyword)));
            return;
        }
        Warning(FTok.Line,
                tr("%1: unerwartetes '%2' vor ';' übergangen").arg(QLatin1String(keyword), Str(FTok.Text)));
        SkipStatement();
    }

    void Error(int line, const QString& text) {
        FDiagnostics.push_back({TDiagnostic::Error, FFile, line, text});
    }
    void Warning(int line, const QString& text) {
        FDiagnostics.push_back({TDiagnostic::Warning, FFile, line, text});
    }

    QString Str(QByteArrayView bytes) const { return FUtf8 ? QString::fromUtf8(bytes) : FromCp1252(bytes); }

    // A string token's text with \" and \\ resolved and CRLF made LF.
    QString StringText(QByteArrayView raw) const {
        if (!raw.contains('\\') && !raw.contains('\r'))
            return Str(raw);
        QByteArray plain;
        plain.reserve(raw.size());
        for (qsizetype i = 0; i < raw.size(); ++i) {
            char c = raw[i];
            if (c == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\'))
                c = raw[++i];
            else if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                continue;
            plain.append(c);
        }
        return Str(plain);
    }

    bool TakeIdent(QString& out) {
        if (FTok.Kind != TKind::Ident)
            return false;
        out = Str(FTok.Text);
        Advance();
        return true;
    }

    bool TakePunct(char c) {
        if (!FTok.Is(c))
            return false;
        Advance();
        return true;
    }

    bool TakeDouble(double& out) {
        if (FTok.Kind != TKind::Number || !ParseDouble(FTok.Text, out))
            return false;
        Advance();
        return true;
    }

    bool TakeU64(uint64_t& out) {
        if (FTok.Kind != TKind::Number || !ParseU64(FTok.Text, out))
            return false;
        Advance();
        return true;
    }

    // A string; an unterminated one is an error and ends the statement.
    bool TakeString(QString& out, const char* keyword) {
        if (FTok.Kind != TKind::String)
            return false;
        if (FTok.Unterminated) {
            Error(FTok.Line, tr("%1: Zeichenkette ohne schließendes '\"'").arg(QLatin1String(keyword)));
            return false;
        }
        out = StringText(FTok.Text);
        Advance();
        return true;
    }

    // The message an identifier as written refers to; -1 if none.
    int MessageOf(uint64_t written) const {
        const auto it = FByWritten.constFind(written);
        if (it != FByWritten.constEnd())
            return it.value();
        // Written once with the extended flag and once without.
        const bool ext = (written & 0x80000000u) || written > 0x7FF;
        return FByKey.value((written & 0x1FFFFFFFu) | (uint64_t(ext) << 32), -1);
    }

    bool Ignored(uint64_t written) const { return written == IndependentSignalsId; }

    int SignalOf(int message, const QString& name) const {
        return message < 0 ? -1 : FExtra[std::size_t(message)].IndexOf(name);
    }

    // ---- statements

    void ReadVersion() {
        Advance();
        QString version;
        if (TakeString(version, "VERSION"))
            FDb->Version = version;
        while (FTok.Kind != TKind::End && !FTok.LineStart)
            Advance();
    }

    // NS_ : followed by the names of the statements the file may use, one
    // a line; they are no statements themselves.
    void ReadNewSymbols() {
        Advance();
        TakePunct(':');
        while (FTok.Kind == TKind::Ident && FTok.Text != "BS_" && FTok.Text != "BU_" && FTok.Text != "BO_") {
            if (FTok.LineStart && !FTok.Indented && !FLexer.Peek().LineStart)
                break; // a statement in column 0 with more on its line
            Advance();
        }
    }

    void ReadNodes() {
        Advance();
        TakePunct(':');
        // Names follow on the same line, or one per indented line.
        while (FTok.Kind != TKind::End &&
               (!FTok.LineStart || (FTok.Indented && FTok.Kind == TKind::Ident && !IsKeyword(FTok.Text)))) {
            if (FTok.Kind == TKind::Ident)
                FDb->Nodes << Str(FTok.Text);
            Advance();
        }
    }

    void ReadMessage() {
        const int line = FTok.Line;
        Advance();
        FSkippingSignals = true;
        uint64_t written = 0;
        TMessage msg;
        if (!TakeU64(written) || !TakeIdent(msg.Name) || !TakePunct(':')) {
            Error(line, tr("BO_: erwartet wird 'BO_ Identifier Name: DLC Sender'; Botschaft übersprungen"));
            SkipLine();
            return;
        }
        uint64_t dlc = 0;
        if (!TakeU64(dlc) || dlc > 64) {
            Error(line, tr("BO_ %1: ungültiger DLC; Botschaft übersprungen").arg(msg.Name));
            SkipLine();
            return;
        }
        msg.Dlc = uint8_t(dlc);
        if (FTok.Kind == TKind::Ident && !FTok.LineStart)
            TakeIdent(msg.Sender);
        while (FTok.Kind != TKind::End && !FTok.LineStart)
            Advance();
        if (Ignored(written) || msg.Name == QLatin1String("VECTOR__INDEPENDENT_SIG_MSG"))
            return;
        if (written > 0xFFFFFFFFu || (written & 0x60000000u)) {
            Error(line, tr("BO_ %1: Identifier %2 außerhalb des Bereichs; Botschaft übersprungen")
                            .arg(msg.Name)
                            .arg(written));
            return;
        }
        if (written & 0x80000000u) {
            msg.Extended = true;
        } else if (written > 0x7FF) {
            msg.Extended = true;
            if (FImplicitExtended++ == 0)
                FImplicitExtendedLine = line;
        }
        msg.Id = uint32_t(written & 0x1FFFFFFFu);
        const uint64_t key = uint64_t(msg.Id) | (uint64_t(msg.Extended) << 32);
        if (FByKey.contains(key)) {
            const TMessage& first = FDb->Messages[std::size_t(FByKey.value(key))];
            Error(line, tr("BO_ %1: Identifier %2 schon von %3 belegt (Zeile %4); Botschaft übersprungen")
                            .arg(msg.Name)
                            .arg(written)
                            .arg(first.Name)
                            .arg(first.Line));
            return;
        }
        msg.File = FFile;
        msg.Line = line;
        FByKey.insert(key, int(FDb->Messages.size()));
        FByWritten.insert(written, int(FDb->Messages.size()));
        FCurrent = int(FDb->Messages.size());
        FDb->Messages.push_back(std::move(msg));
        FExtra.emplace_back();
        FSkippingSignals = false;
    }

    void ReadSignal() {
        const int line = FTok.Line;
        if (FCurrent < 0) {
            if (!FSkippingSignals)
                Error(line, tr("SG_ außerhalb einer Botschaft; übersprungen"));
            SkipLine();
            return;
        }
        Advance();
        TSignal sig;
        TSignalExtra extra;
        extra.Line = line;
        const auto fail = [&](const QString& text) {
            Error(line, text);
            while (FTok.Kind != TKind::End && !FTok.LineStart)
                Advance();
        };
        if (!TakeIdent(sig.Name))
            return fail(tr("SG_ %1: Name erwartet; Signal übersprungen").arg(sig.Name));
        if (FTok.Kind == TKind::Ident) { // M, mN, mNM, m
            const QByteArrayView m = FTok.Text;
            if (m == "M") {
                extra.Role = TMuxRole::Multiplexor;
            } else if (m == "m") {
                extra.Role = TMuxRole::Bare;
            } else if (m.size() > 1 && m[0] == 'm') {
                QByteArrayView digits = m.sliced(1);
                extra.Role = TMuxRole::Selected;
                if (digits.endsWith('M')) {
                    digits.chop(1);
                    extra.Role = TMuxRole::SelectedMultiplexor;
                }
                if (!ParseU64(digits, extra.Value))
                    return fail(tr("SG_ %1: ungültige Multiplex-Angabe '%2'; Signal übersprungen")
                                    .arg(sig.Name, Str(m)));
            } else {
                return fail(
                    tr("SG_ %1: ungültige Multiplex-Angabe '%2'; Signal übersprungen").arg(sig.Name, Str(m)));
            }
            Advance();
        }
        if (!TakePunct(':'))
            return fail(tr("SG_ %1: ':' erwartet; Signal übersprungen").arg(sig.Name));
        uint64_t start = 0, length = 0, order = 0;
        if (!TakeU64(start) || !TakePunct('|') || !TakeU64(length) || !TakePunct('@'))
            return fail(tr("SG_ %1: 'Start|Länge@' erwartet; Signal übersprungen").arg(sig.Name));
        // "@1+" is a number and a sign; "@1-" too, but "1-" can lex as "1" "-".
        if (!TakeU64(order) || order > 1)
            return fail(tr("SG_ %1: Bytereihenfolge 0 oder 1 erwartet; Signal übersprungen").arg(sig.Name));
        if (FTok.Is('+'))
            sig.Type = TSignalValueType::Unsigned;
        else if (FTok.Is('-'))
            sig.Type = TSignalValueType::Signed;
        else
            return fail(tr("SG_ %1: Vorzeichen '+' oder '-' erwartet; Signal übersprungen").arg(sig.Name));
        Advance();
        if (!TakePunct('(') || !TakeDouble(sig.Factor) || !TakePunct(',') || !TakeDouble(sig.Offset) ||
            !TakePunct(')'))
            return fail(tr("SG_ %1: '(Faktor,Offset)' erwartet; Signal übersprungen").arg(sig.Name));
        if (!TakePunct('[') || !TakeDouble(sig.Minimum) || !TakePunct('|') || !TakeDouble(sig.Maximum) ||
            !TakePunct(']'))
            return fail(tr("SG_ %1: '[Minimum|Maximum]' erwartet; Signal übersprungen").arg(sig.Name));
        if (FTok.Kind == TKind::String && FTok.Unterminated)
            return fail(tr("SG_ %1: Einheit ohne schließendes '\"'; Signal übersprungen").arg(sig.Name));
        if (!TakeString(sig.Unit, "SG_"))
            return fail(
                tr("SG_ %1: Einheit in Anführungszeichen erwartet; Signal übersprungen").arg(sig.Name));
        while (FTok.Kind != TKind::End && !FTok.LineStart) {
            if (FTok.Kind == TKind::Ident && FTok.Text != "Vector__XXX")
                sig.Receivers << Str(FTok.Text);
            Advance();
        }
        if (length < 1 || length > 64)
            return Error(
                line,
                tr("SG_ %1: Länge %2 außerhalb von 1..64; Signal übersprungen").arg(sig.Name).arg(length));
        if (start > 511)
            return Error(line, tr("SG_ %1: Startbit %2 außerhalb des Bereichs; Signal übersprungen")
                                   .arg(sig.Name)
                                   .arg(start));
        if (!std::isfinite(sig.Factor) || !std::isfinite(sig.Offset))
            return Error(line,
                         tr("SG_ %1: Faktor oder Offset nicht endlich; Signal übersprungen").arg(sig.Name));
        TMessage& msg = FDb->Messages[std::size_t(FCurrent)];
        TMessageExtra& msgExtra = FExtra[std::size_t(FCurrent)];
        if (msgExtra.IndexOf(sig.Name) >= 0)
            return Error(
                line,
                tr("SG_ %1: zweimal in %2 definiert; das zweite wird übersprungen").arg(sig.Name, msg.Name));
        if (msg.Signals.size() >= 65535)
            return Error(line, tr("SG_ %1: zu viele Signale in %2").arg(sig.Name, msg.Name));
        sig.StartBit = uint16_t(start);
        sig.Length = uint8_t(length);
        sig.Order = order == 1 ? TByteOrder::Intel : TByteOrder::Motorola;
        msgExtra.SignalIndex.insert(sig.Name, int(msg.Signals.size()));
        msg.Signals.push_back(std::move(sig));
        msgExtra.Signals.push_back(extra);
    }

    void ReadComment() {
        const int line = FTok.Line;
        Advance();
        QString text;
        if (FTok.Kind == TKind::String) {
            if (!TakeString(text, "CM_"))
                return SkipStatement();
            FDb->Comment = text;
        } else if (FTok.IsWord("BU_")) {
            Advance();
            QString node;
            if (!TakeIdent(node) || !TakeString(text, "CM_"))
                return MalformedComment("CM_ BU_", line);
            FDb->NodeComments.insert(node, text);
        } else if (FTok.IsWord("BO_")) {
            Advance();
            uint64_t id = 0;
            if (!TakeU64(id) || !TakeString(text, "CM_"))
                return MalformedComment("CM_ BO_", line);
            const int m = MessageOf(id);
            if (m >= 0)
                FDb->Messages[std::size_t(m)].Comment = text;
            else if (!Ignored(id))
                Warning(line, tr("CM_ für die Botschaft %1, die es nicht gibt").arg(id));
        } else if (FTok.IsWord("SG_")) {
            Advance();
            uint64_t id = 0;
            QString name;
            if (!TakeU64(id) || !TakeIdent(name) || !TakeString(text, "CM_"))
                return MalformedComment("CM_ SG_", line);
            const int m = MessageOf(id);
            const int s = SignalOf(m, name);
            if (s >= 0)
                FDb->Messages[std::size_t(m)].Signals[std::size_t(s)].Comment = text;
            else if (!Ignored(id))
                Warning(line,
                        tr("CM_ für das Signal %1 der Botschaft %2, das es nicht gibt").arg(name).arg(id));
        } else if (FTok.IsWord("EV_")) {
            Advance();
            QString name;
            if (!TakeIdent(name) || !TakeString(text, "CM_"))
                return MalformedComment("CM_ EV_", line);
        } else {
            return MalformedComment("CM_", line);
        }
        EndStatement("CM_", line);
    }

    // A comment that cannot be used touches nothing else: a warning.
    void MalformedComment(const char* what, int line) {
        if (!(FTok.Kind == TKind::String && FTok.Unterminated)) // that one is reported already
            Warning(line, tr("%1: fehlerhafter Kommentar übersprungen").arg(QLatin1String(what)));
        SkipStatement();
    }

    void Malformed(const char* what, int line) {
        if (!(FTok.Kind == TKind::String && FTok.Unterminated)) // that one is reported already
            Error(line, tr("%1: fehlerhafte Anweisung übersprungen").arg(QLatin1String(what)));
        SkipStatement();
    }

    // Pairs of raw value and text up to ';'.
    bool ReadLabels(std::vector<TValueLabel>& labels, const char* keyword, int line) {
        while (FTok.Kind == TKind::Number) {
            uint64_t raw = 0;
            if (!ParseKey(FTok.Text, raw)) {
                Error(FTok.Line, tr("%1: ungültiger Wert '%2'").arg(QLatin1String(keyword), Str(FTok.Text)));
                SkipStatement();
                return false;
            }
            Advance();
            QString text;
            if (!TakeString(text, keyword)) {
                Malformed(keyword, line);
                return false;
            }
            labels.push_back({raw, text});
        }
        EndStatement(keyword, line);
        // Sorted for lookup; the first text of a value written twice stays.
        std::stable_sort(labels.begin(), labels.end(),
                         [](const TValueLabel& a, const TValueLabel& b) { return a.Raw < b.Raw; });
        labels.erase(std::unique(labels.begin(), labels.end(),
                                 [](const TValueLabel& a, const TValueLabel& b) { return a.Raw == b.Raw; }),
                     labels.end());
        return true;
    }

    void ReadValues() {
        const int line = FTok.Line;
        Advance();
        if (FTok.Kind == TKind::Ident) // an environment variable's values
            return SkipStatement();
        uint64_t id = 0;
        QString name;
        if (!TakeU64(id) || !TakeIdent(name))
            return Malformed("VAL_", line);
        std::vector<TValueLabel> labels;
        if (!ReadLabels(labels, "VAL_", line))
            return;
        const int m = MessageOf(id);
        const int s = SignalOf(m, name);
        if (s >= 0)
            FDb->Messages[std::size_t(m)].Signals[std::size_t(s)].Labels = std::move(labels);
        else if (!Ignored(id))
            Warning(line, m < 0 ? tr("VAL_ für die Botschaft %1, die es nicht gibt").arg(id)
                                : tr("VAL_ für das Signal %1, das %2 nicht hat")
                                      .arg(name, FDb->Messages[std::size_t(m)].Name));
    }

    void ReadValueTable() {
        const int line = FTok.Line;
        Advance();
        QString name;
        if (!TakeIdent(name))
            return Malformed("VAL_TABLE_", line);
        std::vector<TValueLabel> labels;
        if (ReadLabels(labels, "VAL_TABLE_", line))
            FDb->ValueTables.insert(name, std::move(labels));
    }

    void ReadValueType() {
        const int line = FTok.Line;
        Advance();
        uint64_t id = 0, type = 0;
        QString name;
        if (!TakeU64(id) || !TakeIdent(name))
            return Malformed("SIG_VALTYPE_", line);
        TakePunct(':');
        if (!TakeU64(type) || type > 2)
            return Malformed("SIG_VALTYPE_", line);
        EndStatement("SIG_VALTYPE_", line);
        const int m = MessageOf(id);
        const int s = SignalOf(m, name);
        if (s < 0) {
            if (!Ignored(id))
                Warning(line, tr("SIG_VALTYPE_ für das Signal %1 der Botschaft %2, das es nicht gibt")
                                  .arg(name)
                                  .arg(id));
            return;
        }
        TSignal& sig = FDb->Messages[std::size_t(m)].Signals[std::size_t(s)];
        if (type == 0)
            return;
        const int bits = type == 1 ? 32 : 64;
        if (sig.Length != bits)
            return Error(line, tr("SIG_VALTYPE_ %1: eine %2-Bit-Gleitkommazahl braucht die Länge %2, nicht "
                                  "%3; als Ganzzahl gelesen")
                                   .arg(name)
                                   .arg(bits)
                                   .arg(sig.Length));
        sig.Type = type == 1 ? TSignalValueType::Float32 : TSignalValueType::Float64;
    }

    void ReadMuxRule() {
        const int line = FTok.Line;
        Advance();
        uint64_t id = 0;
        TMuxRule rule;
        rule.Line = line;
        if (!TakeU64(id) || !TakeIdent(rule.Signal) || !TakeIdent(rule.Multiplexor))
            return Malformed("SG_MUL_VAL_", line);
        for (;;) {
            uint64_t low = 0, high = 0;
            if (!TakeU64(low))
                return Malformed("SG_MUL_VAL_", line);
            // "3-5" lexes as "3" "-5"; "3 - 5" as "3" "-" "5".
            if (FTok.Kind == TKind::Number && FTok.Text.startsWith('-') &&
                ParseU64(FTok.Text.sliced(1), high)) {
                Advance();
            } else if (!(TakePunct('-') && TakeU64(high))) {
                return Malformed("SG_MUL_VAL_", line);
            }
            if (high < low)
                std::swap(low, high);
            rule.Ranges.push_back({low, high});
            if (!TakePunct(','))
                break;
        }
        EndStatement("SG_MUL_VAL_", line);
        const int m = MessageOf(id);
        if (m < 0) {
            if (!Ignored(id))
                Warning(line, tr("SG_MUL_VAL_ für die Botschaft %1, die es nicht gibt").arg(id));
            return;
        }
        FExtra[std::size_t(m)].MuxRules.push_back(std::move(rule));
    }

    void ReadTransmitters() {
        const int line = FTok.Line;
        Advance();
        uint64_t id = 0;
        if (!TakeU64(id))
            return Malformed("BO_TX_BU_", line);
        TakePunct(':');
        QStringList nodes;
        while (FTok.Kind == TKind::Ident || FTok.Is(',')) {
            if (FTok.Kind == TKind::Ident && !(FTok.LineStart && IsKeyword(FTok.Text)))
                nodes << Str(FTok.Text);
            else if (FTok.Kind == TKind::Ident)
                break;
            Advance();
        }
        EndStatement("BO_TX_BU_", line);
        const int m = MessageOf(id);
        if (m >= 0)
            FDb->Messages[std::size_t(m)].Transmitters = nodes;
        else if (!Ignored(id))
            Warning(line, tr("BO_TX_BU_ für die Botschaft %1, die es nicht gibt").arg(id));
    }

    // A number or a string attribute value; only numbers are kept.
    bool TakeAttributeValue(std::optional<double>& value) {
        double d = 0;
        if (TakeDouble(d)) {
            value = d;
            return true;
        }
        QString text;
        return TakeString(text, "BA_");
    }

    void ReadAttributeDefault() {
        const int line = FTok.Line;
        Advance();
        QString name;
        std::optional<double> value;
        if (!TakeString(name, "BA_DEF_DEF_") || !TakeAttributeValue(value))
            return Malformed("BA_DEF_DEF_", line);
        EndStatement("BA_DEF_DEF_", line);
        if (value)
            FDefaults.insert(name, *value);
    }

    void ReadAttribute() {
        const int line = FTok.Line;
        Advance();
        QString name;
        if (!TakeString(name, "BA_"))
            return Malformed("BA_", line);
        std::optional<double> value;
        int m = -1, s = -1;
        uint64_t id = 0;
        QString object;
        if (FTok.IsWord("BO_")) {
            Advance();
            if (!TakeU64(id) || !TakeAttributeValue(value))
                return Malformed("BA_", line);
            m = MessageOf(id);
        } else if (FTok.IsWord("SG_")) {
            Advance();
            if (!TakeU64(id) || !TakeIdent(object) || !TakeAttributeValue(value))
                return Malformed("BA_", line);
            m = MessageOf(id);
            s = SignalOf(m, object);
        } else if (FTok.IsWord("BU_") || FTok.IsWord("EV_")) {
            Advance();
            if (!TakeIdent(object) || !TakeAttributeValue(value))
                return Malformed("BA_", line);
        } else if (!TakeAttributeValue(value)) {
            return Malformed("BA_", line);
        }
        EndStatement("BA_", line);
        if (name == QLatin1String("GenMsgCycleTime") && value) {
            if (m < 0) {
                if (!Ignored(id))
                    Warning(line, tr("BA_ %1 für die Botschaft %2, die es nicht gibt").arg(name).arg(id));
                return;
            }
            FDb->Messages[std::size_t(m)].CycleTimeMs = int(std::clamp(*value, 0.0, 1e9));
            FExtra[std::size_t(m)].HasCycleTime = true;
        } else if (name == QLatin1String("GenSigStartValue") && value) {
            if (s < 0) {
                if (!Ignored(id))
                    Warning(line, tr("BA_ %1 für das Signal %2 der Botschaft %3, das es nicht gibt")
                                      .arg(name, object)
                                      .arg(id));
                return;
            }
            FDb->Messages[std::size_t(m)].Signals[std::size_t(s)].StartValue = *value;
            FExtra[std::size_t(m)].Signals[std::size_t(s)].HasStartValue = true;
        }
    }

    // ---- after the last statement

    void Finish() {
        if (!FDigitNames.isEmpty())
            Warning(FFirstDigitName.Line,
                    tr("Namen, die mit einer Ziffer beginnen: %1 (der erste: %2); als Namen gelesen")
                        .arg(FDigitNames.size())
                        .arg(Str(FFirstDigitName.Text)));
        if (FImplicitExtended > 0)
            Warning(FImplicitExtendedLine, tr("Identifier über 0x7FF ohne das Extended-Bit (Bit 31) "
                                              "geschrieben: %1; als Extended gelesen")
                                               .arg(FImplicitExtended));
        const auto cycle = FDefaults.constFind(QStringLiteral("GenMsgCycleTime"));
        const auto start = FDefaults.constFind(QStringLiteral("GenSigStartValue"));
        for (std::size_t m = 0; m < FDb->Messages.size(); ++m) {
            TMessage& msg = FDb->Messages[m];
            TMessageExtra& extra = FExtra[m];
            if (!extra.HasCycleTime && cycle != FDefaults.constEnd())
                msg.CycleTimeMs = int(std::clamp(cycle.value(), 0.0, 1e9));
            for (std::size_t s = 0; s < msg.Signals.size(); ++s)
                if (!extra.Signals[s].HasStartValue && start != FDefaults.constEnd())
                    msg.Signals[s].StartValue = start.value();
            for (std::size_t s = 0; s < msg.Signals.size(); ++s)
                Lay(msg, msg.Signals[s], extra.Signals[s]);
            ResolveMultiplexing(msg, extra);
            CheckRanges(msg, extra);
            CheckOverlaps(msg, extra);
        }
    }

    void Lay(const TMessage& msg, TSignal& sig, TSignalExtra& extra) {
        if (!PlaceSignal(sig)) {
            extra.Broken = true;
            Warning(extra.Line, tr("Signal %1 von %2 liegt außerhalb von %3 Bytes; es wird nicht dekodiert")
                                    .arg(sig.Name, msg.Name)
                                    .arg(MaxPayloadBytes));
        } else if (sig.Layout.BytesNeeded > msg.Dlc) {
            // Still decoded from a frame long enough.
            Warning(extra.Line,
                    tr("Signal %1 von %2 liegt außerhalb der Länge der Botschaft (braucht %3 Bytes, DLC %4)")
                        .arg(sig.Name, msg.Name)
                        .arg(sig.Layout.BytesNeeded)
                        .arg(msg.Dlc));
        }
    }

    void ResolveMultiplexing(TMessage& msg, TMessageExtra& extra) {
        const int count = int(msg.Signals.size());
        int plain = -1, plainCount = 0;
        for (int i = 0; i < count; ++i) {
            const TMuxRole role = extra.Signals[std::size_t(i)].Role;
            if (role == TMuxRole::Multiplexor && plainCount++ == 0)
                plain = i;
            if (role == TMuxRole::Multiplexor || role == TMuxRole::SelectedMultiplexor)
                msg.Signals[std::size_t(i)].IsMultiplexor = true;
        }
        std::vector<bool> ruled(std::size_t(count), false);
        for (const TMuxRule& rule : extra.MuxRules) {
            const int s = extra.IndexOf(rule.Signal);
            const int x = extra.IndexOf(rule.Multiplexor);
            if (s < 0 || x < 0) {
                Warning(rule.Line, tr("SG_MUL_VAL_ nennt %1, das %2 nicht hat")
                                       .arg(s < 0 ? rule.Signal : rule.Multiplexor, msg.Name));
                continue;
            }
            TSignal& sig = msg.Signals[std::size_t(s)];
            if (ruled[std::size_t(s)]) { // several lines for one signal add ranges
                if (sig.MultiplexorIndex == x)
                    sig.MuxValues.insert(sig.MuxValues.end(), rule.Ranges.begin(), rule.Ranges.end());
                else
                    Warning(rule.Line,
                            tr("SG_MUL_VAL_: %1 hat zwei Multiplexoren; der erste gilt").arg(sig.Name));
                continue;
            }
            ruled[std::size_t(s)] = true;
            sig.MultiplexorIndex = x;
            sig.MuxValues = rule.Ranges;
            if (!msg.Signals[std::size_t(x)].IsMultiplexor) {
                Warning(rule.Line, tr("SG_MUL_VAL_: %1 wählt %2, ist aber nicht als Multiplexor markiert")
                                       .arg(rule.Multiplexor, sig.Name));
                msg.Signals[std::size_t(x)].IsMultiplexor = true;
            }
        }
        bool usedPlain = false;
        for (int i = 0; i < count; ++i) {
            TSignal& sig = msg.Signals[std::size_t(i)];
            TSignalExtra& e = extra.Signals[std::size_t(i)];
            if (ruled[std::size_t(i)] || e.Role == TMuxRole::None || e.Role == TMuxRole::Multiplexor)
                continue;
            if (e.Role == TMuxRole::Bare) {
                Warning(e.Line,
                        tr("Signal %1 ist mit 'm' ohne Multiplexorwert markiert; in jedem Frame dekodiert")
                            .arg(sig.Name));
                continue;
            }
            if (plain < 0 || plain == i) {
                Error(
                    e.Line,
                    tr("Signal %1 ist gemultiplext, aber %2 hat keinen Multiplexor; es wird nicht dekodiert")
                        .arg(sig.Name, msg.Name));
                e.Broken = true;
                sig.Layout.Valid = false;
                continue;
            }
            sig.MultiplexorIndex = plain;
            sig.MuxValues = {{e.Value, e.Value}};
            usedPlain = true;
        }
        if (usedPlain && plainCount > 1)
            Warning(msg.Line, tr("%1 hat %2 Multiplexoren und kein SG_MUL_VAL_; %3 gilt")
                                  .arg(msg.Name)
                                  .arg(plainCount)
                                  .arg(msg.Signals[std::size_t(plain)].Name));
        // A chain of multiplexors must end: cut a loop where it closes.
        const std::vector<bool> cut = LoopCuts(msg);
        for (int i = 0; i < count; ++i) {
            if (!cut[std::size_t(i)])
                continue;
            TSignal& sig = msg.Signals[std::size_t(i)];
            Error(extra.Signals[std::size_t(i)].Line,
                  tr("Signal %1 wählt sich über seine Multiplexoren selbst; es wird nicht dekodiert")
                      .arg(sig.Name));
            sig.MultiplexorIndex = -1;
            sig.MuxValues.clear();
            sig.Layout.Valid = false;
            extra.Signals[std::size_t(i)].Broken = true;
        }
        // Multiplexors first, shallow before deep; slots are their positions.
        std::vector<int> depth(std::size_t(count), -1);
        std::vector<int> chain;
        for (int i = 0; i < count; ++i) {
            int x = i;
            for (; x >= 0 && depth[std::size_t(x)] < 0; x = msg.Signals[std::size_t(x)].MultiplexorIndex)
                chain.push_back(x);
            int d = x < 0 ? -1 : depth[std::size_t(x)];
            for (; !chain.empty(); chain.pop_back())
                depth[std::size_t(chain.back())] = ++d;
        }
        std::vector<uint16_t> order;
        for (int i = 0; i < count; ++i)
            if (msg.Signals[std::size_t(i)].IsMultiplexor)
                order.push_back(uint16_t(i));
        std::stable_sort(order.begin(), order.end(),
                         [&](uint16_t a, uint16_t b) { return depth[a] < depth[b]; });
        if (order.size() > 256) {
            Error(msg.Line,
                  tr("%1 hat mehr als 256 Multiplexoren; die übrigen werden nicht benutzt").arg(msg.Name));
            for (std::size_t k = 256; k < order.size(); ++k)
                msg.Signals[order[k]].IsMultiplexor = false;
            order.resize(256);
        }
        msg.MuxCount = uint16_t(order.size());
        msg.Multiplexed = !order.empty();
        for (std::size_t k = 0; k < order.size(); ++k)
            msg.Signals[order[k]].Layout.MuxSlot = int16_t(k);
        for (int i = 0; i < count; ++i)
            if (!msg.Signals[std::size_t(i)].IsMultiplexor)
                order.push_back(uint16_t(i));
        for (int i = 0; i < count; ++i) {
            TSignal& sig = msg.Signals[std::size_t(i)];
            if (sig.MultiplexorIndex < 0)
                continue;
            const int slot = msg.Signals[std::size_t(sig.MultiplexorIndex)].Layout.MuxSlot;
            if (slot < 0) // its multiplexor was dropped above
                sig.Layout.Valid = false;
            sig.Layout.SelectorSlot = int16_t(slot);
        }
        msg.DecodeOrder = std::move(order);
    }

    // The signals whose multiplexor chain never ends, cut one by one in the
    // file's order as a walk along each chain would find them: a signal is cut
    // when its chain, at its turn, still runs into a loop. That is a loop's
    // first signal, and a signal leading into a loop ahead of every signal it
    // reaches. Each chain is walked once.
    static std::vector<bool> LoopCuts(const TMessage& msg) {
        const int count = int(msg.Signals.size());
        const auto next = [&](int i) { return msg.Signals[std::size_t(i)].MultiplexorIndex; };
        std::vector<int8_t> state(std::size_t(count), 0); // 1: on the walk, 2: done
        std::vector<bool> ends(std::size_t(count), false), inLoop(std::size_t(count), false);
        std::vector<int> least(std::size_t(count),
                               0); // of a signal and all it reaches, where the chain never ends
        std::vector<int> walk, at(std::size_t(count), -1);
        for (int s = 0; s < count; ++s) {
            if (state[std::size_t(s)])
                continue;
            walk.clear();
            int x = s;
            for (; x >= 0 && state[std::size_t(x)] == 0; x = next(x)) {
                state[std::size_t(x)] = 1;
                at[std::size_t(x)] = int(walk.size());
                walk.push_back(x);
            }
            std::size_t tail = walk.size();
            if (x >= 0 && state[std::size_t(x)] == 1) { // the walk closed a loop
                tail = std::size_t(at[std::size_t(x)]);
                const int m = *std::min_element(walk.begin() + std::ptrdiff_t(tail), walk.end());
                for (std::size_t k = tail; k < walk.size(); ++k) {
                    inLoop[std::size_t(walk[k])] = true;
                    least[std::size_t(walk[k])] = m;
                }
            }
            for (std::size_t k = tail; k-- > 0;) {
                const int t = walk[k], n = next(t);
                ends[std::size_t(t)] = n < 0 || ends[std::size_t(n)];
                if (!ends[std::size_t(t)])
                    least[std::size_t(t)] = std::min(t, least[std::size_t(n)]);
            }
            for (const int w : walk)
                state[std::size_t(w)] = 2;
        }
        std::vector<bool> cut(std::size_t(count), false);
        for (int i = 0; i < count; ++i)
            if (!ends[std::size_t(i)])
                cut[std::size_t(i)] =
                    inLoop[std::size_t(i)] ? least[std::size_t(i)] == i : i < least[std::size_t(next(i))];
        return cut;
    }

    void CheckRanges(const TMessage& msg, const TMessageExtra& extra) {
        for (std::size_t i = 0; i < msg.Signals.size(); ++i) {
            const TSignal& sig = msg.Signals[i];
            if (!sig.HasRange() || sig.IsFloat() || extra.Signals[i].Broken)
                continue;
            double rawLow, rawHigh;
            if (sig.IsSigned()) {
                rawLow = -std::ldexp(1.0, sig.Length - 1);
                rawHigh = std::ldexp(1.0, sig.Length - 1) - 1;
            } else {
                rawLow = 0;
                rawHigh = std::ldexp(1.0, sig.Length) - 1;
            }
            const double a = rawLow * sig.Factor + sig.Offset;
            const double b = rawHigh * sig.Factor + sig.Offset;
            const double low = std::min(a, b), high = std::max(a, b);
            // Writers round ranges; one raw step is no fault.
            const double slack =
                std::fabs(sig.Factor) + 1e-9 * std::max({1.0, std::fabs(low), std::fabs(high)});
            const bool below = sig.Minimum<low - slack, above = sig.Maximum> high + slack;
            if (!below && !above)
                continue;
            // As many digits as it takes to tell the range from what the bits reach.
            const int digits = std::max(below ? DigitsToTell(sig.Minimum, low) : 0,
                                        above ? DigitsToTell(sig.Maximum, high) : 0);
            Warning(extra.Signals[i].Line,
                    tr("Bereich [%1|%2] von %3 passt nicht zu seinen %4 Bits (%5..%6)")
                        .arg(Number(sig.Minimum, digits), Number(sig.Maximum, digits), sig.Name)
                        .arg(sig.Length)
                        .arg(Number(low, digits), Number(high, digits)));
        }
    }

    static QString Number(double value, int digits) { return QString::number(value, 'g', digits); }

    // Significant digits that show a and b apart: at least 6, and the whole
    // part of the larger without an exponent.
    static int DigitsToTell(double a, double b) {
        const double larger = std::max(std::fabs(a), std::fabs(b));
        int digits = larger >= 1 ? std::min(17, int(std::floor(std::log10(larger))) + 1) : 1;
        digits = std::max(digits, 6);
        while (digits < 17 && Number(a, digits) == Number(b, digits))
            ++digits;
        return digits;
    }

    // Whether two sets of multiplexor values have none in common; each
    // comparison costs one unit of budget.
    static bool Disjoint(const std::vector<TMuxRange>& a, const std::vector<TMuxRange>& b, int64_t& budget) {
        for (const TMuxRange& x : a)
            for (const TMuxRange& y : b) {
                --budget;
                if (x.Low <= y.High && y.Low <= x.High)
                    return false;
            }
        return true;
    }

    // Two signals can be in one frame unless, under some multiplexor, they
    // sit on branches with no value in common.
    static bool Exclusive(const TMessage& msg, int a, int b, int64_t& budget) {
        for (int x = a; x >= 0; x = msg.Signals[std::size_t(x)].MultiplexorIndex) {
            const TSignal& sx = msg.Signals[std::size_t(x)];
            if (sx.MultiplexorIndex < 0)
                break;
            for (int y = b; y >= 0; y = msg.Signals[std::size_t(y)].MultiplexorIndex) {
                const TSignal& sy = msg.Signals[std::size_t(y)];
                --budget;
                if (sy.MultiplexorIndex == sx.MultiplexorIndex && x != y &&
                    Disjoint(sx.MuxValues, sy.MuxValues, budget))
                    return true;
            }
        }
        return false;
    }

    // Each signal that overlaps an earlier one it can share a frame with is
    // named once, with the first such; after ten per message only counted.
    // Signals in every frame overlap whatever lies on their bits; multiplexed
    // ones are grouped by what selects them (multiplexor and values): within
    // a group all overlap, a sibling group on other values of the same
    // multiplexor never, other groups as their selectors decide. The work
    // stays in proportion to the signals: a message too tangled for that is
    // checked in part, and says so.
    void CheckOverlaps(const TMessage& msg, const TMessageExtra& extra) {
        constexpr int Listed = 10;
        const int count = int(msg.Signals.size());
        struct TGroup {
            int Rep = -1;           // one of its signals
            TPayloadBits Bits = {}; // of its signals so far
            // Per bit, the first of its signals on it; as far as its signals reach.
            std::vector<int> First;
        };
        // The words of the payload's bits the current signal lies on.
        std::size_t low = 0, high = 0;
        const auto meet = [&](const TPayloadBits& a, const TPayloadBits& b) {
            for (std::size_t w = low; w <= high; ++w)
                if (a[w] & b[w])
                    return true;
            return false;
        };
        struct TSiblings {               // the groups one multiplexor selects
            QHash<uint64_t, int> Single; // by its one value
            std::vector<int> Other;
        };
        std::vector<TGroup> groups(1); // 0: the signals in every frame
        TGroup any;                    // all signals so far
        QHash<QByteArray, int> groupOf;
        QHash<int, TSiblings> siblings; // by multiplexor
        std::vector<int> multiplexors;  // with groups, in order of use
        int64_t budget = 256 * int64_t(count) + 65536;
        bool partial = false;
        int listed = 0, unlisted = 0, unlistedLine = 0;
        const auto firstOn = [&](const TGroup& g, const TPayloadBits& bits) {
            int first = std::numeric_limits<int>::max();
            for (std::size_t w = low; w <= high; ++w)
                for (uint64_t b = bits[w] & g.Bits[w]; b; b &= b - 1)
                    first = std::min(first, g.First[64 * w + std::size_t(std::countr_zero(b))]);
            return first;
        };
        for (int j = 0; j < count; ++j) {
            const TSignal& sig = msg.Signals[std::size_t(j)];
            if (!sig.Layout.Valid)
                continue;
            const TPayloadBits bits = PayloadBitsOf(sig);
            low = std::size_t(std::max(0, sig.Layout.BytesNeeded - 9) / 8);
            high = std::size_t((sig.Layout.BytesNeeded - 1) / 8);
            int g = 0;
            const bool single = sig.MuxValues.size() == 1 && sig.MuxValues[0].Low == sig.MuxValues[0].High;
            if (sig.MultiplexorIndex >= 0) {
                QByteArray key(reinterpret_cast<const char*>(&sig.MultiplexorIndex), sizeof(int));
                key.append(reinterpret_cast<const char*>(sig.MuxValues.data()),
                           qsizetype(sig.MuxValues.size() * sizeof(TMuxRange)));
                g = groupOf.value(key, -1);
                if (g < 0) {
                    g = int(groups.size());
                    groupOf.insert(key, g);
                    groups.emplace_back().Rep = j;
                    if (!siblings.contains(sig.MultiplexorIndex))
                        multiplexors.push_back(sig.MultiplexorIndex);
                    TSiblings& sib = siblings[sig.MultiplexorIndex];
                    if (single)
                        sib.Single.insert(sig.MuxValues[0].Low, g);
                    else
                        sib.Other.push_back(g);
                }
            }
            int partner = std::numeric_limits<int>::max();
            if (g == 0) {
                partner = firstOn(any, bits);
            } else {
                partner = std::min(firstOn(groups[0], bits), firstOn(groups[std::size_t(g)], bits));
                const auto visit = [&](int h) {
                    if (--budget < 0)
                        return;
                    if (h == g || !meet(groups[std::size_t(h)].Bits, bits))
                        return;
                    if (!Exclusive(msg, groups[std::size_t(h)].Rep, j, budget))
                        partner = std::min(partner, firstOn(groups[std::size_t(h)], bits));
                };
                for (std::size_t k = 0; k < multiplexors.size() && !partial; ++k) {
                    const TSiblings& sib = siblings[multiplexors[k]];
                    // Siblings on one other value each are exclusive with a single value.
                    if (multiplexors[k] != sig.MultiplexorIndex || !single)
                        for (auto h = sib.Single.cbegin(); h != sib.Single.cend() && budget >= 0; ++h)
                            visit(h.value());
                    for (std::size_t h = 0; h < sib.Other.size() && budget >= 0; ++h)
                        visit(sib.Other[h]);
                    partial = budget < 0;
                }
            }
            if (partner != std::numeric_limits<int>::max()) {
                if (listed < Listed) {
                    ++listed;
                    Warning(extra.Signals[std::size_t(j)].Line,
                            tr("Signale %1 und %2 von %3 überlappen sich")
                                .arg(msg.Signals[std::size_t(partner)].Name, sig.Name, msg.Name));
                } else if (unlisted++ == 0) {
                    unlistedLine = extra.Signals[std::size_t(j)].Line;
                }
            }
            for (TGroup* t : {&groups[std::size_t(g)], &any})
                for (std::size_t w = low; w <= high; ++w) {
                    uint64_t b = bits[w] & ~t->Bits[w];
                    if (b && t->First.size() < 64 * (w + 1))
                        t->First.resize(64 * (w + 1), -1);
                    for (; b; b &= b - 1)
                        t->First[64 * w + std::size_t(std::countr_zero(b))] = j;
                    t->Bits[w] |= bits[w];
                }
        }
        if (unlisted > 0)
            Warning(unlistedLine, tr("Weitere Signale von %2, die andere überlappen (nicht aufgeführt): %1")
                                      .arg(unlisted)
                                      .arg(msg.Name));
        if (partial)
            Warning(msg.Line,
                    tr("Überlappungen in %1 nur zum Teil geprüft: zu viele gemultiplexte Belegungen")
                        .arg(msg.Name));
    }

    TLexer FLexer;
    TToken FTok;
    QString FFile;
    bool FUtf8;
    std::shared_ptr<TDatabase> FDb;
    std::vector<TMessageExtra> FExtra; // beside FDb->Messages
    std::vector<TDiagnostic> FDiagnostics;
    QHash<uint64_t, int> FByWritten; // identifier as written -> message
    QHash<uint64_t, int> FByKey;     // id | extended << 32 -> message
    QHash<QString, double> FDefaults;
    int FCurrent = -1; // the message SG_ lines belong to
    int FStatements = 0;
    bool FSkippingSignals = false;
    int FImplicitExtended = 0;
    int FImplicitExtendedLine = 0;
    QSet<QByteArrayView> FDigitNames; // views into the file's bytes
    TToken FFirstDigitName;
};

} // namespace

namespace {

TDbcReadResult Refused(const QString& path, const QString& why) {
    TDbcReadResult result;
    result.Diagnostics.push_back({TDiagnostic::Error, path, 0, why});
    return result;
}

QString TooLarge() {
    return QCoreApplication::translate("TDbcReader",
                                       "größer als 64 MB; so groß ist keine Datenbank, nicht gelesen");
}

} // namespace

TDbcReadResult ReadDbc(QByteArrayView bytes, const QString& fileName) {
    if (bytes.size() > MaxDbcFileSize)
        return Refused(fileName, TooLarge());
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    return TParser(bytes, fileName).Run();
}

TDbcReadResult ReadDbcFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Refused(path,
                       QCoreApplication::translate("TDbcReader", "nicht lesbar: %1").arg(file.errorString()));
    if (file.size() > MaxDbcFileSize)
        return Refused(path, TooLarge());
    // Read up to one byte beyond the bound: a device or pipe has no size.
    QByteArray bytes(qsizetype(std::max<qint64>(file.size(), 0)) + 1, Qt::Uninitialized);
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size()) {
            if (bytes.size() > MaxDbcFileSize)
                return Refused(path, TooLarge());
            bytes.resize(std::min(std::max<qsizetype>(bytes.size() * 2, 1 << 16), MaxDbcFileSize + 1));
        }
        const qint64 n = file.read(bytes.data() + got, bytes.size() - got);
        if (n < 0)
            return Refused(
                path, QCoreApplication::translate("TDbcReader", "nicht lesbar: %1").arg(file.errorString()));
        if (n == 0)
            break;
        got += qsizetype(n);
    }
    if (got > MaxDbcFileSize)
        return Refused(path, TooLarge());
    bytes.resize(got);
    return ReadDbc(bytes, path);
}
