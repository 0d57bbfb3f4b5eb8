#pragma once
// name=value lines in which receiver windows keep their state.

#include <QString>
#include <QStringList>
#include <cstdint>

int32_t ReadStateInt(const QStringList& lines, const QString& name, int32_t defaultValue);
QString ReadStateString(const QStringList& lines, const QString& name, const QString& defaultValue);
