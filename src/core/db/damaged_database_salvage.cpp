#include "core/db/damaged_database_salvage.h"

#include "core/db/db_error.h"
#include "core/db/schema.h"
#include "core/db/sqlite_connection.h"

#include <QFile>
#include <QStringList>

#include <vector>

namespace qm {
namespace {

quint32 bigEndian32(const QByteArray& bytes, int at) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<quint8>(bytes.at(at + i));
    return value;
}

// A copy of the damaged file as long as its header says, the missing end read as empty pages:
// SQLite will not read the schema of a file shorter than that, even for the tables it still holds.
QString paddedCopy(const QString& damagedPath) {
    const QString copy = damagedPath + QStringLiteral("-readable");
    QFile::remove(copy);
    if (!QFile::copy(damagedPath, copy)) return {};
    const std::optional<qint64> named = sizeNamedInHeader(copy);
    QFile file(copy);
    if (named && file.size() < *named) (void)file.resize(*named);
    return copy;
}

void removeCopy(const QString& copy) {
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(copy + suffix);
}

std::string quotedText(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    quoted.prepend(QLatin1Char('\'')).append(QLatin1Char('\''));
    return quoted.toStdString();
}

// The columns of `table` the damaged file holds too; none when its schema cannot be read.
QStringList sharedColumns(SqliteConnection& db, const TableLayout& table) {
    QStringList kept;
    Statement& info = db.prepare(std::string("PRAGMA damaged.table_info(\"") + table.name + "\")");
    QStringList present;
    while (info.step()) present << info.text(1);
    for (const ColumnLayout& column : table.columns)
        if (present.contains(QString::fromLatin1(column.name))) kept << QLatin1Char('"') + QString::fromLatin1(column.name) + QLatin1Char('"');
    return kept;
}

// The row ids that can be listed, up to the first page that cannot be read.
std::vector<qint64> readableRowIds(SqliteConnection& db, const char* table) {
    std::vector<qint64> ids;
    try {
        // In the table's own order: an index of it may lie where the file is broken.
        Statement& list = db.prepare(std::string("SELECT rowid FROM damaged.\"") + table + "\" NOT INDEXED");
        while (list.step()) ids.push_back(list.integer(0));
    } catch (const DbError&) {
        // What was listed before the broken page is still worth copying.
    }
    return ids;
}

qint64 salvageTable(SqliteConnection& db, const TableLayout& table) {
    const QStringList columns = sharedColumns(db, table);
    if (columns.isEmpty()) return 0;
    const std::string list = columns.join(QLatin1Char(',')).toStdString();
    const std::string copy = std::string("INSERT OR IGNORE INTO main.\"") + table.name + "\" (" + list + ") SELECT " + list +
                             " FROM damaged.\"" + table.name + "\" WHERE rowid = ?";
    qint64 saved = 0;
    for (const qint64 id : readableRowIds(db, table.name)) {
        try {
            Statement& row = db.prepare(copy);
            row.bind(1, SqlValue(id));
            row.step();
            saved += db.changes();
        } catch (const DbError&) {
            // This row's page is broken: the next may not be.
        }
    }
    return saved;
}

}  // namespace

std::optional<qint64> sizeNamedInHeader(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray header = file.read(100);
    if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return std::nullopt;
    // The size counts only when the file was last written by a SQLite that keeps it.
    if (bigEndian32(header, 92) != bigEndian32(header, 24)) return std::nullopt;
    const quint32 pageSizeField = (static_cast<quint32>(static_cast<quint8>(header.at(16))) << 8) | static_cast<quint8>(header.at(17));
    const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
    return static_cast<qint64>(bigEndian32(header, 28)) * pageSize;
}

qint64 salvageReadableRows(SqliteConnection& fresh, const QString& damagedPath) {
    const QString copy = paddedCopy(damagedPath);
    if (copy.isEmpty()) return 0;
    try {
        fresh.exec("ATTACH DATABASE " + quotedText(copy) + " AS damaged");
    } catch (const DbError&) {
        removeCopy(copy);
        return 0;
    }
    qint64 saved = 0;
    for (const TableLayout* table : allTables()) {
        try {
            saved += salvageTable(fresh, *table);
        } catch (const DbError&) {
            // A table whose description cannot be read gives nothing.
        }
    }
    try {
        fresh.exec("DETACH DATABASE damaged");
    } catch (const DbError&) {
    }
    removeCopy(copy);
    return saved;
}

}  // namespace qm
