#pragma once
// A filter typed by the user, compiled once and asked for every frame.
//
//   100, 200-2FF, 18FF0000/1FFF0000     identifiers (hex), range, code/mask
//   !7DF  or  block 7DF                 frames to hold back
//   msg:Engine*                         message names from the databases
//   EngineRPM > 3000, Gear == "R"       signal conditions (value-table text)
//   data:11 22 ?? 44                    data bytes anywhere in the frame
//   msg:Engine* and not 100             "and" binds closer than "," / "or"
//
// A frame passes when it matches one of the passing items (or there is
// none) and none of the blocking items. Deciding allocates nothing; the
// filter keeps pointers into the database set it was compiled against, so
// it is compiled again from its text when the set changes.

#include "app/core/Nachricht.h"

#include <QString>
#include <algorithm>
#include <cstdint>
#include <vector>

class TDatabaseSet;
struct TMessage;

// What does not compile: the character position (0-based) and a German text.
struct TFilterError {
    int Position = -1;
    QString Text;

    bool Ok() const { return Text.isEmpty(); }
    // "Zeichen 5: ..." (positions count from 1 for the reader)
    QString ToString() const;
};

class TFrameFilter {
public:
    // An empty (or blank) text gives a filter that passes everything. On an
    // error the result passes everything too and error says why.
    static TFrameFilter Compile(const QString& text, const TDatabaseSet* databases, TFilterError& error);

    // True when the filter holds anything back at all.
    bool Active() const { return !FItems.empty(); }
    bool UsesDatabase() const { return FUsesDatabase; }

    // A frame of length data bytes (a remote frame's are not looked at).
    bool Pass(uint32_t id, uint8_t flags, uint8_t length, const uint8_t* data) const {
        if (FItems.empty())
            return true;
        return Decide(id, flags, length, data);
    }
    // Any row type with Id, Flags, Dlc and Data (receive records, kept rows),
    // the bytes it has by its Length, else by its Dlc (eight at most).
    template <typename Row> bool Pass(const Row& row) const {
        if constexpr (requires { row.Length; })
            return Pass(row.Id, row.Flags, row.Length, row.Data);
        else
            return Pass(
                row.Id, row.Flags,
                std::min(frames::LengthOfCode(row.Dlc, row.Flags & MsgFlagFd), uint8_t(sizeof row.Data)),
                row.Data);
    }

private:
    friend class TFilterCompiler;

    enum class TKind : uint8_t { IdRange, IdMask, Messages, Data, Signal };
    enum class TOp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

    struct TCondition {
        TKind Kind = TKind::IdRange;
        bool Negate = false;
        TOp Op = TOp::Eq;
        bool ByLabel = false; // compares against value-table raws, not the physical value
        uint32_t A = 0;       // range low, or code
        uint32_t B = 0;       // range high, or mask
        uint32_t First = 0;   // into FKeys, FPattern or FTargets
        uint32_t Count = 0;
        double Value = 0.0;
    };
    struct TItem {
        bool Block = false;
        uint32_t FirstCondition = 0;
        uint32_t ConditionCount = 0;
    };
    // A message that carries the signal of a condition.
    struct TTarget {
        uint32_t Id = 0;
        bool Extended = false;
        const TMessage* Message = nullptr;
        int Signal = -1;
        uint32_t FirstRaw = 0; // into FRaws: the raws whose label matches
        uint32_t RawCount = 0;
    };

    bool Decide(uint32_t id, uint8_t flags, uint8_t length, const uint8_t* data) const;
    bool Holds(const TCondition& c, uint32_t id, uint8_t flags, uint8_t length, const uint8_t* data) const;
    bool SignalHolds(const TCondition& c, uint32_t id, bool extended, uint8_t length,
                     const uint8_t* data) const;

    std::vector<TItem> FItems;
    std::vector<TCondition> FConditions;
    std::vector<uint64_t> FKeys;   // message keys: id | extended << 32, sorted per condition
    std::vector<int16_t> FPattern; // data bytes, -1 for any byte
    std::vector<TTarget> FTargets;
    std::vector<uint64_t> FRaws;
    bool FUsesDatabase = false;
};
