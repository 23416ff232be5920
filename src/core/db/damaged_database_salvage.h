#pragma once

#include <QString>

#include <optional>

namespace qm {

class SqliteConnection;

// The size in bytes the header of the SQLite file at `path` names, where it names one that holds.
std::optional<qint64> sizeNamedInHeader(const QString& path);

// Copies into the fresh database what can still be read of each table in the damaged database
// file at `damagedPath`, one row at a time, so that a cut or broken page costs the rows on it and
// not the whole history. Columns the fresh table does not have are left out. How many rows it saved.
qint64 salvageReadableRows(SqliteConnection& fresh, const QString& damagedPath);

}  // namespace qm
