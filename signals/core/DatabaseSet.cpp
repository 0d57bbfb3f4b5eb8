#include "signals/core/DatabaseSet.h"

namespace {
uint64_t KeyOf(uint32_t id, bool extended) {
    return uint64_t(id) | (uint64_t(extended) << 32);
}

QString IdText(const TMessage& msg) {
    const QString hex =
        QString::number(msg.Id, 16).toUpper().rightJustified(msg.Extended ? 8 : 3, QLatin1Char('0'));
    return msg.Extended ? QStringLiteral("0x%1 (extended)").arg(hex) : QStringLiteral("0x%1").arg(hex);
}
} // namespace

void TDatabaseSet::Add(std::shared_ptr<const TDatabase> database, std::vector<TDiagnostic>& diagnostics) {
    if (!database)
        return;
    for (const TMessage& msg : database->Messages) {
        const TMessage* first = Find(msg.Id, msg.Extended);
        if (!first)
            continue;
        TDiagnostic d;
        d.Severity = TDiagnostic::Warning;
        d.File = database->File;
        d.Line = msg.Line;
        d.Text = QStringLiteral(
                     "identifier %1 (%2) is already defined as %3 in %4:%5; the first definition is used")
                     .arg(IdText(msg), msg.Name, first->Name, first->File)
                     .arg(first->Line);
        diagnostics.push_back(std::move(d));
    }
    FDatabases.push_back(std::move(database));
    Rebuild();
}

bool TDatabaseSet::Remove(const QString& file) {
    const auto before = FDatabases.size();
    std::erase_if(FDatabases, [&](const auto& db) { return db->File == file; });
    if (FDatabases.size() == before)
        return false;
    Rebuild();
    return true;
}

void TDatabaseSet::Clear() {
    FDatabases.clear();
    Rebuild();
}

const TMessage* TDatabaseSet::Find(uint32_t id, bool extended) const {
    return FById.value(KeyOf(id, extended), nullptr);
}

const TMessage* TDatabaseSet::FindMessage(QStringView name) const {
    for (const auto& db : FDatabases)
        for (const TMessage& msg : db->Messages)
            if (msg.Name == name && Find(msg.Id, msg.Extended) == &msg)
                return &msg;
    return nullptr;
}

TSignalRef TDatabaseSet::FindSignal(QStringView message, QStringView signal) const {
    const TMessage* msg = FindMessage(message);
    if (!msg)
        return {};
    return {msg, msg->SignalIndex(signal)};
}

TSignalRef TDatabaseSet::FindSignal(QStringView qualifiedName) const {
    const auto dot = qualifiedName.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    return FindSignal(qualifiedName.left(dot), qualifiedName.mid(dot + 1));
}

void TDatabaseSet::Rebuild() {
    FById.clear();
    for (const auto& db : FDatabases)
        for (const TMessage& msg : db->Messages)
            if (!FById.contains(KeyOf(msg.Id, msg.Extended))) // the first definition wins
                FById.insert(KeyOf(msg.Id, msg.Extended), &msg);
    ++FGeneration;
}
