#pragma once
// A CAN database as read from a DBC file: its messages, keyed by identifier
// and frame format, with their signals and everything decoding needs worked
// out at load time.

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

enum class TByteOrder : uint8_t { Intel, Motorola };
enum class TSignalValueType : uint8_t { Unsigned, Signed, Float32, Float64 };

// A value-table entry. Raw is the 64-bit pattern of the key: a negative key
// is stored in two's complement, as a signed signal's raw value is.
struct TValueLabel {
    uint64_t Raw = 0;
    QString Text;
};

// Values of its multiplexor that select a signal, both ends included.
struct TMuxRange {
    uint64_t Low = 0;
    uint64_t High = 0;
};

// Where a signal's bits lie in the payload, worked out once by the codec
// (PlaceSignal). Only the codec reads these members.
// A signal is read from a window of eight bytes at Byte as one 64-bit
// integer, little-endian for Intel signals, big-endian for Motorola ones:
// (window >> Shift) & Mask. The window ends at the signal's last byte (or
// starts at byte 0), so it never reaches past the bytes the signal needs once
// there are eight of them. A signal on nine bytes (up to 64 bits off a byte
// boundary) takes the byte after the window too.
struct TSignalLayout {
    uint64_t Mask = 0;       // Length bits
    uint8_t BytesNeeded = 0; // a shorter frame does not carry the signal
    uint8_t Byte = 0;        // the window's first byte
    uint8_t Shift = 0;       // of the signal's least significant bit in the window; on nine bytes 1..7
    bool Ninth : 1 = false;  // the signal spans nine bytes
    bool Valid : 1 = false;  // false: the signal lies outside 64 bytes and is never decoded
    // Multiplexing, as positions in TMessage::DecodeOrder: the slot of this
    // signal when it is a multiplexor, and of the multiplexor selecting it.
    int16_t MuxSlot = -1;
    int16_t SelectorSlot = -1;
};

struct TSignal {
    QString Name;
    uint16_t StartBit = 0; // as written in the file
    uint8_t Length = 1;    // 1..64
    TByteOrder Order = TByteOrder::Intel;
    TSignalValueType Type = TSignalValueType::Unsigned;
    double Factor = 1.0;
    double Offset = 0.0;
    double Minimum = 0.0; // as written; Minimum == Maximum means "no range given"
    double Maximum = 0.0;
    QString Unit;
    QStringList Receivers;
    QString Comment;

    bool IsMultiplexor = false;
    // The signal of the same message whose value selects this one; -1: not
    // multiplexed. Multiplexors may themselves be multiplexed (a tree).
    int MultiplexorIndex = -1;
    std::vector<TMuxRange> MuxValues; // empty while MultiplexorIndex is -1

    std::vector<TValueLabel> Labels;  // sorted by Raw
    std::optional<double> StartValue; // GenSigStartValue, a raw value

    TSignalLayout Layout;

    bool HasRange() const { return Minimum != Maximum; }
    bool IsSigned() const { return Type == TSignalValueType::Signed; }
    bool IsFloat() const { return Type == TSignalValueType::Float32 || Type == TSignalValueType::Float64; }
};

struct TMessage {
    uint32_t Id = 0; // without flag bits
    bool Extended = false;
    QString Name;
    uint8_t Dlc = 0; // its length in bytes as BO_ gives it, 0..64
    QString Sender;
    QStringList Transmitters; // BO_TX_BU_
    QString Comment;
    int CycleTimeMs = 0;          // GenMsgCycleTime; 0: none given
    std::vector<TSignal> Signals; // in the file's order
    // Signal indices with every multiplexor before the signals it selects:
    // the MuxCount multiplexors come first, parents before children.
    std::vector<uint16_t> DecodeOrder;
    uint16_t MuxCount = 0;
    bool Multiplexed = false;
    QString File; // the database file it came from
    int Line = 0; // of its BO_ line

    // Index of the signal named so, -1 if none.
    int SignalIndex(QStringView name) const;
};

struct TDatabase {
    QString File;
    QString Version;
    QString Comment;
    QStringList Nodes;
    QHash<QString, QString> NodeComments;
    QHash<QString, std::vector<TValueLabel>> ValueTables; // VAL_TABLE_, sorted by Raw
    std::vector<TMessage> Messages;                       // in the file's order
};

struct TDiagnostic {
    enum TSeverity { Warning, Error };
    TSeverity Severity = Warning;
    QString File;
    int Line = 0; // 0: the file as a whole
    QString Text;

    // "file:line: Warnung: text" ("warning" in English)
    QString ToString() const;
};
