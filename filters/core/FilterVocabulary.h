#pragma once
// The names a filter can use from the loaded databases, for completion.

#include <QStringList>

class TDatabaseSet;

// "msg:<message>" for every message, every signal name and every
// "<message>.<signal>", sorted without regard to case, each once.
QStringList FilterVocabulary(const TDatabaseSet& databases);
