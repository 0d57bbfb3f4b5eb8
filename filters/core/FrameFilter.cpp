#include "filters/core/FrameFilter.h"

#include "signals/core/DatabaseSet.h"
#include "signals/core/SignalCodec.h"

#include <QCoreApplication>
#include <QLocale>
#include <algorithm>
#include <cmath>

QString TFilterError::ToString() const {
    if (Ok())
        return QString();
    return QCoreApplication::translate("TFilterError", "Zeichen %1: %2").arg(Position + 1).arg(Text);
}

namespace {
constexpr uint32_t MaxId = 0x1FFFFFFF;
constexpr int MaxPatternBytes = 64;
// Channels as the logs number them: 1 to 256.
constexpr int MaxChannelNumber = 256;

// The kinds of frame "type:" names: the flags looked at and the value wanted.
struct TKindWord {
    const char16_t* Word;
    uint8_t Mask;
    uint8_t Value;
};
constexpr TKindWord KindWords[] = {
    {u"fd", MsgFlagFd, MsgFlagFd},
    {u"classic", MsgFlagFd, 0},
    {u"brs", MsgFlagBrs, MsgFlagBrs},
    {u"esi", MsgFlagEsi, MsgFlagEsi},
    {u"ext", MsgFlagExtended, MsgFlagExtended},
    {u"std", MsgFlagExtended, 0},
    {u"rtr", MsgFlagRemote, MsgFlagRemote},
    {u"tx", MsgFlagTx, MsgFlagTx},
    {u"rx", MsgFlagTx, 0},
};

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}
bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}
uint64_t KeyOf(uint32_t id, bool extended) {
    return uint64_t(id) | (uint64_t(extended) << 32);
}

// "*" any run of characters, "?" one character; without regard to case.
bool WildcardMatch(QStringView pattern, QStringView text) {
    qsizetype p = 0, t = 0, star = -1, mark = 0;
    while (t < text.size()) {
        if (p < pattern.size() &&
            (pattern[p] == u'?' || pattern[p].toCaseFolded() == text[t].toCaseFolded())) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            mark = t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

bool SameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}
} // namespace

// Reads the text left to right (recursive descent, one item at a time) and
// resolves names against the databases as it goes.
class TFilterCompiler {
    Q_DECLARE_TR_FUNCTIONS(TFrameFilter)

public:
    TFilterCompiler(const QString& text, const TDatabaseSet* databases, const QStringList& channelNames,
                    TFrameFilter& out)
        : FText(text), FDatabases(databases && !databases->Empty() ? databases : nullptr),
          FChannelNames(channelNames), FOut(out) {}

    TFilterError Run() {
        SkipSpace();
        if (AtEnd())
            return {};
        for (;;) {
            if (!ParseItem())
                return FError;
            SkipSpace();
            if (AtEnd())
                return {};
            if (Peek() == u',')
                ++FPos;
            else if (!TakeKeyword(u"or")) {
                Fail(FPos, tr("Hier wird „,“, „or“ oder „and“ erwartet."));
                return FError;
            }
        }
    }

private:
    bool AtEnd() const { return FPos >= FText.size(); }
    QChar Peek(qsizetype ahead = 0) const {
        return FPos + ahead < FText.size() ? FText[FPos + ahead] : QChar();
    }
    void SkipSpace() {
        while (!AtEnd() && Peek().isSpace())
            ++FPos;
    }
    bool Fail(qsizetype at, const QString& text) {
        if (FError.Ok())
            FError = {int(at), text};
        return false;
    }
    // A whole word, without regard to case; "msg:" and "data:" end in their colon.
    bool TakeKeyword(QStringView word) {
        if (FPos + word.size() > FText.size() || !SameName(QStringView(FText).mid(FPos, word.size()), word))
            return false;
        const qsizetype end = FPos + word.size();
        if (!word.endsWith(u':') && end < FText.size() && IsWordChar(FText[end]))
            return false;
        FPos = end;
        return true;
    }
    QStringView ReadWhile(bool (*accept)(QChar)) {
        const qsizetype start = FPos;
        while (!AtEnd() && accept(Peek()))
            ++FPos;
        return QStringView(FText).mid(start, FPos - start);
    }

    bool ParseItem() {
        SkipSpace();
        if (AtEnd() || Peek() == u',')
            return Fail(FPos, tr("Hier fehlt ein Eintrag."));
        TFrameFilter::TItem item;
        if (Peek() == u'!' && Peek(1) != u'=') {
            ++FPos;
            item.Block = true;
        } else if (TakeKeyword(u"block")) {
            item.Block = true;
        }
        item.FirstCondition = uint32_t(FOut.FConditions.size());
        do {
            if (!ParseCondition())
                return false;
            SkipSpace();
        } while (TakeKeyword(u"and"));
        item.ConditionCount = uint32_t(FOut.FConditions.size()) - item.FirstCondition;
        FOut.FItems.push_back(item);
        return true;
    }

    // A word, or an identifier with the "$" the lists show it with.
    QStringView ReadIdOrName() {
        const qsizetype start = FPos;
        if (Peek() == u'$')
            ++FPos;
        ReadWhile(IsWordChar);
        return QStringView(FText).mid(start, FPos - start);
    }

    bool ParseCondition() {
        SkipSpace();
        TFrameFilter::TCondition c;
        if (TakeKeyword(u"not")) {
            c.Negate = true;
            SkipSpace();
        }
        const qsizetype start = FPos;
        if (TakeKeyword(u"msg:"))
            return ParseMessages(c, start);
        if (TakeKeyword(u"data:"))
            return ParseData(c, start);
        if (TakeKeyword(u"ch:"))
            return ParseChannel(c, start);
        if (Peek() == u'@') {
            ++FPos;
            return ParseChannel(c, start);
        }
        if (TakeKeyword(u"type:"))
            return ParseKind(c);
        const QStringView word = ReadIdOrName();
        if (word.isEmpty())
            return Fail(start, AtEnd() ? tr("Der Ausdruck endet zu früh.")
                                       : tr("„%1“ ist hier nicht erlaubt; erwartet wird "
                                            "eine ID, msg:, data:, @Kanal, type: oder ein "
                                            "Signal.")
                                             .arg(Peek()));
        SkipSpace();
        TFrameFilter::TOp op;
        if (TakeOperator(op)) {
            c.Op = op;
            return ParseSignal(c, word, start);
        }
        return ParseIds(c, word, start);
    }

    bool TakeOperator(TFrameFilter::TOp& op) {
        using TOp = TFrameFilter::TOp;
        const QChar a = Peek(), b = Peek(1);
        int length = 1;
        if (a == u'=' && b == u'=')
            op = TOp::Eq, length = 2;
        else if (a == u'=')
            op = TOp::Eq;
        else if (a == u'!' && b == u'=')
            op = TOp::Ne, length = 2;
        else if (a == u'<' && b == u'>')
            op = TOp::Ne, length = 2;
        else if (a == u'<' && b == u'=')
            op = TOp::Le, length = 2;
        else if (a == u'>' && b == u'=')
            op = TOp::Ge, length = 2;
        else if (a == u'<')
            op = TOp::Lt;
        else if (a == u'>')
            op = TOp::Gt;
        else
            return false;
        FPos += length;
        return true;
    }

    bool ReadId(QStringView word, qsizetype at, uint32_t& value) {
        QStringView digits = word;
        if (digits.startsWith(u"0x", Qt::CaseInsensitive))
            digits = digits.mid(2);
        else if (digits.startsWith(u'$'))
            digits = digits.mid(1);
        if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
            // A word that does not start like a number was most likely meant as a signal.
            if (!word[0].isDigit() && word[0] != u'$')
                return Fail(at, tr("„%1“ ist keine ID; für ein Signal fehlt der Vergleich "
                                   "(z. B. %1 > 10), für eine Botschaft „msg:“.")
                                    .arg(word));
            return Fail(at, tr("„%1“ ist keine hexadezimale ID.").arg(word));
        }
        bool ok = false;
        const qulonglong v = digits.size() <= 8 ? digits.toULongLong(&ok, 16) : 0;
        if (!ok || v > MaxId)
            return Fail(at, tr("Die ID %1 ist größer als 1FFFFFFF.").arg(word));
        value = uint32_t(v);
        return true;
    }

    bool ParseIds(TFrameFilter::TCondition& c, QStringView word, qsizetype start) {
        uint32_t first;
        if (!ReadId(word, start, first))
            return false;
        c.A = c.B = first;
        c.Kind = TFrameFilter::TKind::IdRange;
        SkipSpace();
        const QChar sep = Peek();
        if (sep == u'-' || sep == u'/') {
            ++FPos;
            SkipSpace();
            const qsizetype secondAt = FPos;
            const QStringView second = ReadIdOrName();
            if (second.isEmpty())
                return Fail(secondAt, sep == u'-' ? tr("Nach „-“ fehlt das Ende des Bereichs.")
                                                  : tr("Nach „/“ fehlt die Maske."));
            if (!ReadId(second, secondAt, c.B))
                return false;
            if (sep == u'-' && c.B < c.A)
                return Fail(start,
                            tr("Im Bereich %1-%2 ist der Anfang größer als das Ende.").arg(word, second));
            if (sep == u'/')
                c.Kind = TFrameFilter::TKind::IdMask;
        }
        FOut.FConditions.push_back(c);
        return true;
    }

    bool NeedDatabase(qsizetype at, const QString& text) {
        if (FDatabases)
            return true;
        return Fail(at, text);
    }

    bool ParseMessages(TFrameFilter::TCondition& c, qsizetype start) {
        const QStringView pattern = ReadWhile(
            [](QChar ch) { return ch.isLetterOrNumber() || ch == u'_' || ch == u'*' || ch == u'?'; });
        if (pattern.isEmpty())
            return Fail(FPos, tr("Nach „msg:“ fehlt der Name einer Botschaft."));
        if (!NeedDatabase(start, tr("Botschaftsnamen brauchen eine geladene Datenbank.")))
            return false;
        c.Kind = TFrameFilter::TKind::Messages;
        c.First = uint32_t(FOut.FKeys.size());
        // A message counts on the channels whose databases give it.
        for (const auto& database : FDatabases->Databases())
            for (const TMessage& m : database->Messages)
                if (FDatabases->InUse(m) && WildcardMatch(pattern, m.Name))
                    FOut.FKeys.push_back({KeyOf(m.Id, m.Extended), FDatabases->InUseOn(m)});
        const auto begin = FOut.FKeys.begin() + c.First;
        std::sort(begin, FOut.FKeys.end(), [](const auto& a, const auto& b) { return a.Key < b.Key; });
        auto to = begin;
        for (auto from = begin; from != FOut.FKeys.end(); ++from)
            if (to != begin && (to - 1)->Key == from->Key)
                (to - 1)->Channels |= from->Channels;
            else
                *to++ = *from;
        FOut.FKeys.erase(to, FOut.FKeys.end());
        c.Count = uint32_t(FOut.FKeys.size()) - c.First;
        if (c.Count == 0)
            return Fail(start + 4, tr("Keine Botschaft der geladenen Datenbanken heißt „%1“.").arg(pattern));
        FOut.FUsesDatabase = true;
        FOut.FConditions.push_back(c);
        return true;
    }

    bool ParseData(TFrameFilter::TCondition& c, qsizetype start) {
        c.Kind = TFrameFilter::TKind::Data;
        c.First = uint32_t(FOut.FPattern.size());
        for (;;) {
            const qsizetype before = FPos;
            SkipSpace();
            const qsizetype at = FPos;
            const QStringView group = ReadWhile([](QChar ch) { return IsHexDigit(ch) || ch == u'?'; });
            // A group is whole pairs of digits standing alone; anything else ends the bytes.
            if (group.isEmpty() || group.size() % 2 != 0 || (!AtEnd() && IsWordChar(Peek()))) {
                FPos = before;
                break;
            }
            for (qsizetype i = 0; i < group.size(); i += 2) {
                const QStringView pair = group.mid(i, 2);
                if (pair == u"??") {
                    FOut.FPattern.push_back(-1);
                } else if (pair.contains(u'?')) {
                    return Fail(at + i,
                                tr("„%1“ ist kein Datenbyte (zwei Hex-Ziffern oder „??“).").arg(pair));
                } else {
                    FOut.FPattern.push_back(int16_t(pair.toUShort(nullptr, 16)));
                }
            }
        }
        c.Count = uint32_t(FOut.FPattern.size()) - c.First;
        if (c.Count == 0)
            return Fail(FPos, tr("Nach „data:“ fehlen die Datenbytes (z. B. data:11 22 ?? 44)."));
        if (c.Count > MaxPatternBytes)
            return Fail(start, tr("Ein Frame hat höchstens 64 Datenbytes."));
        FOut.FConditions.push_back(c);
        return true;
    }

    // "@2", "@PT", "ch:Chassis", "ch:CAN*": a channel by its number from 1
    // or by its name (any case, "*" and "?"). Digits are always a number,
    // so a filter means the same whatever the channels are called.
    bool ParseChannel(TFrameFilter::TCondition& c, qsizetype start) {
        const qsizetype at = FPos;
        const QStringView word = ReadWhile([](QChar ch) {
            return ch.isLetterOrNumber() || ch == u'_' || ch == u'.' || ch == u'-' || ch == u'*' ||
                   ch == u'?';
        });
        if (word.isEmpty())
            return Fail(at, tr("Hier fehlt ein Kanal: seine Nummer ab 1 oder sein Name (z. B. @2)."));
        TFrameFilter::TChannelSet set{};
        bool any = false;
        if (std::all_of(word.begin(), word.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; })) {
            const int number = word.size() <= 3 ? word.toInt() : 0;
            if (number < 1 || number > MaxChannelNumber)
                return Fail(at, tr("Kanäle zählen von 1 bis %1.").arg(MaxChannelNumber));
            set[std::size_t(number - 1) >> 6] |= uint64_t(1) << ((number - 1) & 63);
            any = true;
        } else {
            const bool wildcard = word.contains(u'*') || word.contains(u'?');
            for (qsizetype i = 0; i < FChannelNames.size() && i < MaxChannelNumber; ++i)
                if (wildcard ? WildcardMatch(word, FChannelNames[i]) : SameName(word, FChannelNames[i])) {
                    set[std::size_t(i) >> 6] |= uint64_t(1) << (i & 63);
                    any = true;
                }
        }
        if (!any)
            return Fail(start, FChannelNames.isEmpty()
                                   ? tr("Keinen Kanal „%1“: hier zählen nur Nummern ab 1.").arg(word)
                                   : tr("Keinen Kanal „%1“: die Kanäle heißen %2.")
                                         .arg(word, FChannelNames.join(QStringLiteral(", "))));
        c.Kind = TFrameFilter::TKind::Channel;
        c.First = uint32_t(FOut.FChannels.size());
        FOut.FChannels.push_back(set);
        FOut.FConditions.push_back(c);
        return true;
    }

    // "type:fd" and the other kinds of frame.
    bool ParseKind(TFrameFilter::TCondition& c) {
        const qsizetype at = FPos;
        const QStringView word = ReadWhile(IsWordChar);
        for (const TKindWord& kind : KindWords)
            if (SameName(word, QStringView(kind.Word))) {
                c.Kind = TFrameFilter::TKind::Kind;
                c.A = kind.Mask;
                c.B = kind.Value;
                FOut.FConditions.push_back(c);
                return true;
            }
        return Fail(at, tr("Nach „type:“ steht fd, classic, brs, esi, ext, std, rtr, tx oder rx."));
    }

    bool ParseSignal(TFrameFilter::TCondition& c, QStringView name, qsizetype start) {
        using TOp = TFrameFilter::TOp;
        SkipSpace();
        const qsizetype valueAt = FPos;
        QString label;
        bool byLabel = false;
        if (Peek() == u'"') {
            ++FPos;
            const qsizetype close = FText.indexOf(u'"', FPos);
            if (close < 0)
                return Fail(valueAt, tr("Das schließende Anführungszeichen fehlt."));
            label = FText.mid(FPos, close - FPos);
            FPos = close + 1;
            byLabel = true;
            if (c.Op != TOp::Eq && c.Op != TOp::Ne)
                return Fail(valueAt, tr("Texte lassen sich nur mit == und != vergleichen."));
        } else if (!ReadValue(valueAt, c.Value)) {
            return false;
        }
        if (!NeedDatabase(start, tr("Signalbedingungen brauchen eine geladene Datenbank.")))
            return false;

        c.Kind = TFrameFilter::TKind::Signal;
        c.ByLabel = byLabel;
        c.First = uint32_t(FOut.FTargets.size());
        const qsizetype dot = name.lastIndexOf(u'.');
        const QStringView messageName = dot >= 0 ? name.left(dot) : QStringView();
        const QStringView signalName = dot >= 0 ? name.mid(dot + 1) : name;
        bool labelFound = false;
        for (const auto& database : FDatabases->Databases())
            for (const TMessage& m : database->Messages) {
                if (!FDatabases->InUse(m) || (dot >= 0 && !SameName(messageName, m.Name)))
                    continue;
                for (std::size_t i = 0; i < m.Signals.size(); ++i) {
                    const TSignal& s = m.Signals[i];
                    if (!SameName(signalName, s.Name))
                        continue;
                    TFrameFilter::TTarget t{
                        m.Id, m.Extended, FDatabases->InUseOn(m), &m, int(i), uint32_t(FOut.FRaws.size()), 0};
                    if (byLabel)
                        for (const TValueLabel& l : s.Labels)
                            if (SameName(l.Text, label))
                                FOut.FRaws.push_back(l.Raw);
                    t.RawCount = uint32_t(FOut.FRaws.size()) - t.FirstRaw;
                    labelFound = labelFound || t.RawCount > 0;
                    FOut.FTargets.push_back(t);
                }
            }
        c.Count = uint32_t(FOut.FTargets.size()) - c.First;
        if (c.Count == 0)
            return Fail(start, tr("Kein Signal der geladenen Datenbanken heißt „%1“.").arg(name));
        if (byLabel && !labelFound)
            return Fail(valueAt, tr("„%1“ steht in keiner Wertetabelle von %2.").arg(label, name));
        FOut.FUsesDatabase = true;
        FOut.FConditions.push_back(c);
        return true;
    }

    // A decimal number (sign, fraction, exponent) or 0x-hexadecimal, read
    // the same under every locale.
    bool ReadValue(qsizetype at, double& value) {
        const qsizetype start = FPos;
        if (Peek() == u'-' || Peek() == u'+')
            ++FPos;
        while (!AtEnd()) {
            const QChar ch = Peek();
            const bool exponentSign = (ch == u'-' || ch == u'+') && FPos > start &&
                                      (FText[FPos - 1] == u'e' || FText[FPos - 1] == u'E') &&
                                      !QStringView(FText).mid(start).contains(u'x', Qt::CaseInsensitive);
            if (!IsWordChar(ch) && !exponentSign)
                break;
            ++FPos;
        }
        const QStringView text = QStringView(FText).mid(start, FPos - start);
        if (text.isEmpty() || text == u"-" || text == u"+")
            return Fail(at, tr("Nach dem Vergleich fehlt ein Wert (Zahl oder \"Text\")."));
        bool ok = false;
        const bool negative = text.startsWith(u'-');
        const QStringView unsignedText = text.startsWith(u'-') || text.startsWith(u'+') ? text.mid(1) : text;
        if (unsignedText.startsWith(u"0x", Qt::CaseInsensitive)) {
            const qulonglong v = unsignedText.mid(2).toULongLong(&ok, 16);
            value = negative ? -double(v) : double(v);
        } else {
            value = QLocale::c().toDouble(text, &ok);
        }
        if (!ok || !std::isfinite(value))
            return Fail(at, tr("„%1“ ist keine Zahl (Dezimalpunkt, z. B. 12.5).").arg(text));
        // "3,5" would silently become "3" and the identifier 5.
        if (Peek() == u',' && Peek(1).isDigit())
            return Fail(FPos, tr("Zahlen werden mit Dezimalpunkt geschrieben (3.5); „,“ trennt "
                                 "Einträge."));
        return true;
    }

    const QString& FText;
    const TDatabaseSet* FDatabases;
    const QStringList& FChannelNames;
    TFrameFilter& FOut;
    qsizetype FPos = 0;
    TFilterError FError;
};

TFrameFilter TFrameFilter::Compile(const QString& text, const TDatabaseSet* databases, TFilterError& error,
                                   const QStringList& channelNames) {
    TFrameFilter filter;
    error = TFilterCompiler(text, databases, channelNames, filter).Run();
    if (!error.Ok())
        return TFrameFilter();
    return filter;
}

bool TFrameFilter::Decide(const TFrameFacts& f) const {
    bool anyPassing = false;
    bool passed = false;
    for (const TItem& item : FItems) {
        if (!item.Block) {
            anyPassing = true;
            if (passed)
                continue; // one passing item is enough; only blocking items can still change the result
        }
        bool all = true;
        for (uint32_t i = 0; i < item.ConditionCount && all; ++i)
            all = Holds(FConditions[item.FirstCondition + i], f);
        if (all && item.Block)
            return false;
        passed = passed || all;
    }
    return passed || !anyPassing;
}

bool TFrameFilter::Holds(const TCondition& c, const TFrameFacts& f) const {
    bool result = false;
    const bool extended = f.Flags & MsgFlagExtended;
    switch (c.Kind) {
    case TKind::IdRange:
        result = f.Id >= c.A && f.Id <= c.B;
        break;
    case TKind::IdMask:
        result = (f.Id & c.B) == (c.A & c.B);
        break;
    case TKind::Messages: {
        const auto begin = FKeys.begin() + c.First;
        const auto end = begin + c.Count;
        const uint64_t key = KeyOf(f.Id, extended);
        const auto it =
            std::lower_bound(begin, end, key, [](const TKeyed& k, uint64_t v) { return k.Key < v; });
        result = it != end && it->Key == key && (it->Channels & ChannelBit(f.Channel));
        break;
    }
    case TKind::Data: {
        const int n = (f.Flags & MsgFlagRemote) ? 0 : std::min<int>(f.Length, 64);
        const int16_t* pattern = FPattern.data() + c.First;
        for (int start = 0; start + int(c.Count) <= n && !result; ++start) {
            bool all = true;
            for (uint32_t k = 0; k < c.Count && all; ++k)
                all = pattern[k] < 0 || pattern[k] == f.Data[start + int(k)];
            result = all;
        }
        break;
    }
    case TKind::Signal:
        result = !(f.Flags & MsgFlagRemote) && SignalHolds(c, f);
        break;
    case TKind::Channel:
        result = (FChannels[c.First][f.Channel >> 6] >> (f.Channel & 63)) & 1;
        break;
    case TKind::Kind:
        result = (f.Flags & c.A) == c.B;
        break;
    }
    return result != c.Negate;
}

bool TFrameFilter::SignalHolds(const TCondition& c, const TFrameFacts& f) const {
    const bool extended = f.Flags & MsgFlagExtended;
    for (uint32_t i = 0; i < c.Count; ++i) {
        const TTarget& t = FTargets[c.First + i];
        if (t.Id != f.Id || t.Extended != extended || !(t.Channels & ChannelBit(f.Channel)))
            continue;
        TSignalValue v;
        if (!DecodeSignal(*t.Message, t.Signal, f.Data, std::min<int>(f.Length, 64), v))
            return false; // the frame does not carry the signal: no condition on it holds
        if (c.ByLabel) {
            const uint64_t* raws = FRaws.data() + t.FirstRaw;
            const bool found = std::find(raws, raws + t.RawCount, v.Raw) != raws + t.RawCount;
            return c.Op == TOp::Eq ? found : !found;
        }
        // Scaled values rarely hit a decimal exactly: equal within rounding.
        const double tolerance = 1e-9 * std::max(1.0, std::fabs(c.Value));
        switch (c.Op) {
        case TOp::Eq:
            return std::fabs(v.Phys - c.Value) <= tolerance;
        case TOp::Ne:
            return std::fabs(v.Phys - c.Value) > tolerance;
        case TOp::Lt:
            return v.Phys < c.Value;
        case TOp::Le:
            return v.Phys <= c.Value + tolerance;
        case TOp::Gt:
            return v.Phys > c.Value;
        case TOp::Ge:
            return v.Phys >= c.Value - tolerance;
        }
    }
    return false;
}
