#pragma once
// The names a filter can use, for completion.

#include <QStringList>

class TDatabaseSet;

// "msg:<message>" for every message of the databases (null: none), every
// signal name and every "<message>.<signal>", "@<channel>" and
// "ch:<channel>" for every channel name, and the "type:" words; sorted
// without regard to case, each once.
QStringList FilterVocabulary(const TDatabaseSet* databases, const QStringList& channelNames = {});
