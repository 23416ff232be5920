#pragma once

#include <QString>

namespace qm {

// SQLite makes a database's journals with the mode of the database file. Makes the file at `path`
// owner-only (0600, created empty when absent) before SQLite first opens it, and narrows journals
// left by an earlier run; returns `path`. A path that cannot be opened is left to SQLite to report.
QString ownerOnlyDatabaseFile(const QString& path);

}  // namespace qm
