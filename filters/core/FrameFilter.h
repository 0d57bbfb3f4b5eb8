#pragma once
// A filter typed by the user, compiled once and asked for every frame.
//
//   100, 200-2FF, 18FF0000/1FFF0000     identifiers (hex), range, code/mask
//   !7DF  or  block 7DF                 frames to hold back
//   msg:Engine*                         message names from the databases
//   EngineRPM > 3000, Gear == "R"       signal conditions (value-table text)
//   data:11 22 ?? 44                    data bytes anywhere in the frame (up to 64)
//   @2, @PT, ch:Chassis, ch:CAN*        the frame's channel (number from 1, or name)
//   type:fd, type:brs, type:tx, ...     the kind of frame
//   msg:Engine* and not 100             "and" binds closer than "," / "or"
//
// A frame passes when it matches one of the passing items (or there is
// none) and none of the blocking items. Deciding allocates nothing; the
// filter keeps pointers into the database set it was compiled against, so
// it is compiled again from its text when the set changes.

#include "app/core/Nachricht.h"
#include "signals/core/ChannelChoice.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <array>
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

// What a filter looks at of a frame.
struct TFrameFacts {
    uint32_t Id;
    uint8_t Flags; // MsgFlag*
    uint8_t Length;
    uint8_t Channel;
    const uint8_t* Data; // Length bytes
};

class TFrameFilter {
public:
    // An empty (or blank) text gives a filter that passes everything. On an
    // error the result passes everything too and error says why. Channels
    // are named by channelNames (index = the frame's channel); numbers
    // work without them.
    static TFrameFilter Compile(const QString& text, const TDatabaseSet* databases, TFilterError& error,
                                const QStringList& channelNames = {});

    // True when the filter holds anything back at all.
    bool Active() const { return !FItems.empty(); }
    bool UsesDatabase() const { return FUsesDatabase; }

    // length: the frame's data bytes (a remote frame's are never looked at).
    bool Pass(const TFrameFacts& f) const {
        if (FItems.empty())
            return true;
        return Decide(f);
    }
    // Any row type with Id, Flags, Length, Channel and Data (receive
    // records, kept rows); one without a Length has the bytes its Dlc gives
    // (eight at most), one without a Channel is on the first.
    template <typename Row> bool Pass(const Row& row) const {
        uint8_t length, channel = 0;
        if constexpr (requires { row.Length; })
            length = row.Length;
        else
            length = std::min(frames::LengthOfCode(row.Dlc, row.Flags & MsgFlagFd), uint8_t(sizeof row.Data));
        if constexpr (requires { row.Channel; })
            channel = row.Channel;
        return Pass(TFrameFacts{row.Id, row.Flags, length, channel, row.Data});
    }

private:
    friend class TFilterCompiler;

    enum class TKind : uint8_t { IdRange, IdMask, Messages, Data, Signal, Channel, Kind };
    enum class TOp : uint8_t { Eq, Ne, Lt, Le, Gt, Ge };

    struct TCondition {
        TKind Kind = TKind::IdRange;
        bool Negate = false;
        TOp Op = TOp::Eq;
        bool ByLabel = false; // compares against value-table raws, not the physical value
        uint32_t A = 0;       // range low, code, or the flags looked at
        uint32_t B = 0;       // range high, mask, or the flags wanted
        uint32_t First = 0;   // into FKeys, FPattern, FTargets or FChannels
        uint32_t Count = 0;
        double Value = 0.0;
    };
    struct TItem {
        bool Block = false;
        uint32_t FirstCondition = 0;
        uint32_t ConditionCount = 0;
    };
    // A message that carries the signal of a condition, on the channels
    // whose databases give it.
    struct TTarget {
        uint32_t Id = 0;
        bool Extended = false;
        TChannelMask Channels = AllChannels;
        const TMessage* Message = nullptr;
        int Signal = -1;
        uint32_t FirstRaw = 0; // into FRaws: the raws whose label matches
        uint32_t RawCount = 0;
    };

    bool Decide(const TFrameFacts& f) const;
    bool Holds(const TCondition& c, const TFrameFacts& f) const;
    bool SignalHolds(const TCondition& c, const TFrameFacts& f) const;

    // The channels a channel condition takes, one bit each.
    using TChannelSet = std::array<uint64_t, 4>;

    std::vector<TItem> FItems;
    std::vector<TCondition> FConditions;
    // A message key (id | extended << 32) and the channels it is on.
    struct TKeyed {
        uint64_t Key;
        TChannelMask Channels;
    };
    std::vector<TKeyed> FKeys;     // sorted and merged per condition
    std::vector<int16_t> FPattern; // data bytes, -1 for any byte
    std::vector<TTarget> FTargets;
    std::vector<uint64_t> FRaws;
    std::vector<TChannelSet> FChannels;
    bool FUsesDatabase = false;
};
