#pragma once
// The databases loaded at one time, as one lookup. The first definition of
// an identifier wins; a later one is reported when it is added.
//
// Pointers handed out stay valid until the set changes (Generation()
// changes with it): users keep names ("Message.Signal") and resolve them
// again after a change, never pointers across it.

#include "signals/core/SignalDatabase.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <memory>
#include <vector>

struct TSignalRef {
    const TMessage* Message = nullptr;
    int Signal = -1;

    explicit operator bool() const { return Message && Signal >= 0; }
    const TSignal& Get() const { return Message->Signals[std::size_t(Signal)]; }
};

class TDatabaseSet {
public:
    // Adds a database after those already loaded; identifiers already
    // defined are reported into diagnostics (with file and line).
    void Add(std::shared_ptr<const TDatabase> database, std::vector<TDiagnostic>& diagnostics);
    // Removes the database read from file; false if none was.
    bool Remove(const QString& file);
    void Clear();

    const std::vector<std::shared_ptr<const TDatabase>>& Databases() const { return FDatabases; }
    bool Empty() const { return FDatabases.empty(); }
    uint64_t Generation() const { return FGeneration; }

    // The receive path's lookup: cheap, no allocation.
    const TMessage* Find(uint32_t id, bool extended) const;
    const TMessage* FindMessage(QStringView name) const;
    TSignalRef FindSignal(QStringView message, QStringView signal) const;
    // "Message.Signal"
    TSignalRef FindSignal(QStringView qualifiedName) const;

private:
    void Rebuild();

    std::vector<std::shared_ptr<const TDatabase>> FDatabases;
    QHash<uint64_t, const TMessage*> FById; // key: id | extended << 32
    uint64_t FGeneration = 0;
};
