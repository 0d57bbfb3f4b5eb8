#pragma once
// Reads a DBC file into a database and a list of diagnostics. Warnings never
// reject a file; a statement that cannot be used is an error and is left
// out, the rest of the file is still read. Numbers read the same under
// every locale.

#include "signals/core/SignalDatabase.h"

#include <QByteArrayView>
#include <QString>
#include <memory>
#include <vector>

struct TDbcReadResult {
    std::shared_ptr<const TDatabase> Database; // null only when the file could not be read at all
    std::vector<TDiagnostic> Diagnostics;
    // Statements of the format found (known keywords): 0 means the file holds
    // no database at all, whatever else it holds.
    int Statements = 0;

    bool HasErrors() const;
};

// Real databases stay below a few MB; a larger file is refused unread.
constexpr qsizetype MaxDbcFileSize = qsizetype(64) << 20;

// bytes: the whole file (UTF-8 or Windows-1252, decided per file; LF or CRLF).
// Reading costs time and memory in proportion to its size.
TDbcReadResult ReadDbc(QByteArrayView bytes, const QString& fileName);
TDbcReadResult ReadDbcFile(const QString& path);
