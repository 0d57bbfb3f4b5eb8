#pragma once
// The lines of a log that keeps its warnings and errors: routine lines
// ("Senden Nr.: 3", hundreds a second) are bounded on their own, so they
// push out only routine lines, and the one line that says why an adapter was
// lost stays until as many warnings and errors have followed it.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

enum class TLogLineKind : uint8_t { Routine, Warning, Error };

class TLogLines {
public:
    TLogLines(int maxRoutine, int maxNotable);

    // Appends a line; Trim() drops what is beyond the bounds. Appending many
    // and trimming once costs one pass over the lines.
    void Append(const QString& text, TLogLineKind kind = TLogLineKind::Routine);
    void Append(const TLogLines& other);
    // Drops the oldest routine lines beyond maxRoutine and the oldest
    // warnings and errors beyond maxNotable; returns how many went.
    qsizetype Trim();
    void Clear();

    qsizetype Size() const { return FTexts.size(); }
    bool IsEmpty() const { return FTexts.isEmpty(); }
    const QStringList& Texts() const { return FTexts; }
    const QString& Text(qsizetype i) const { return FTexts[i]; }
    TLogLineKind Kind(qsizetype i) const { return FKinds[std::size_t(i)]; }
    // Number of the line among all lines ever appended, from 0; it stays
    // with the line while older ones are dropped.
    int64_t Number(qsizetype i) const { return FNumbers[std::size_t(i)]; }
    // Index of the first line held whose number is at least number; Size()
    // if there is none.
    qsizetype IndexOf(int64_t number) const;
    // The number the next appended line gets.
    int64_t NextNumber() const { return FNext; }
    int MaxRoutine() const { return FMaxRoutine; }
    int MaxNotable() const { return FMaxNotable; }

private:
    int FMaxRoutine, FMaxNotable;
    QStringList FTexts;
    std::vector<TLogLineKind> FKinds;
    std::vector<int64_t> FNumbers;
    qsizetype FRoutine = 0, FNotable = 0;
    int64_t FNext = 0;
};
