/*
 * Creates or upgrades the SQLite tables, guided by the version number SQLite keeps in the file as
 * user_version. Version 0 leads to creating the tables from their current layouts, while an older
 * version runs its pending steps in list order. The lookup indexes are ensured after either path,
 * and the version is written last. The steps build their SQL from the current layouts, so editing
 * a layout also changes what the upgrade of an old file executes.
 */
#include "core/db/schema.h"

#include "core/db/clipboard_content_tb.h"
#include "core/db/db_error.h"
#include "core/db/device_setting_tb.h"
#include "core/db/local_file_msg_tb.h"
#include "core/db/local_msg_data_tb.h"
#include "core/db/message_entity_tb.h"
#include "core/db/pan_local_entity_tb.h"
#include "core/db/select_file_tb.h"
#include "core/db/sqlite_connection.h"
#include "core/foundation/logger.h"

#include <functional>

namespace qm {

const char* const kMessageEntityIdIndexSql =
    "CREATE INDEX IF NOT EXISTS \"message_entity_tb_id\" ON \"message_entity_tb\" (\"id\");";
const char* const kMessageEntityTimeIndexSql =
    "CREATE INDEX IF NOT EXISTS \"message_entity_tb_timestamp\" ON \"message_entity_tb\" (\"timestamp\");";

// The list keeps plain pointers for the life of the program, so each table() must return a
// reference that lives as long.
const std::vector<const TableLayout*>& allTables() {
    static const std::vector<const TableLayout*> tables{
        &LocalMsgDataTbData::table(),   &LocalFileMsgTbData::table(),   &ClipboardContentTbData::table(),
        &DeviceSettingTbData::table(),  &MessageEntityTbData::table(),  &PanLocalEntityTbData::table(),
        &SelectFileTbData::table(),
    };
    return tables;
}

namespace {

// SQLite reports 0 for a file whose version was never set, which migrateToCurrent takes as a new
// file.
int userVersion(SqliteConnection& connection) {
    StatementUse statement(connection, "PRAGMA user_version");
    statement->step();
    return static_cast<int>(statement->integer(0));
}

std::string addColumn(const TableLayout& table, const char* column) {
    return addColumnSql(table, table.columns[table.indexOf(column)]);
}

// Rows already in the table need a value, so the upgrade declares the column with a default.
std::string addFileHandleMsgColumn() {
    const TableLayout& table = LocalFileMsgTbData::table();
    // A copy, so that the default stays out of the shared layout from which new files are created.
    ColumnLayout column = table.columns[table.indexOf("file_handle_msg")];
    column.defaultLiteral = "''";
    return addColumnSql(table, column);
}

struct UpgradeStep {
    // The step runs when the stored version is lower than this number.
    int runsBelow;
    bool guarded;  // a failure is logged and the upgrade goes on
    std::function<void(SqliteConnection&)> run;
};

const std::vector<UpgradeStep>& upgradeSteps() {
    // Both helpers capture by value because the steps sit in a static list and outlast the call
    // that builds them.
    const auto exec = [](std::string sql) { return [sql](SqliteConnection& c) { c.exec(sql); }; };
    const auto create = [](std::vector<const TableLayout*> tables) {
        return [tables](SqliteConnection& c) {
            for (const TableLayout* table : tables) c.exec(createTableSql(*table));
        };
    };
    static const std::vector<UpgradeStep> steps{
        {2, false, exec(addColumn(LocalMsgDataTbData::table(), "sender_device_id"))},
        {3, false, exec(addFileHandleMsgColumn())},
        {4, false, exec(addColumn(LocalFileMsgTbData::table(), "put_url"))},
        {5, false, exec(addColumn(LocalFileMsgTbData::table(), "file_handle_state"))},
        {6, false, create({&ClipboardContentTbData::table(), &DeviceSettingTbData::table(),
                           &MessageEntityTbData::table(), &PanLocalEntityTbData::table()})},
        {8, false, create({&SelectFileTbData::table()})},
        {10, true, exec(addColumn(LocalMsgDataTbData::table(), "receiver_device_id"))},
        {10, true, exec(addColumn(LocalMsgDataTbData::table(), "source_type"))},
        {11, true, exec(addColumn(LocalMsgDataTbData::table(), "chat_search_key"))},
    };
    return steps;
}

void upgrade(SqliteConnection& connection, int from, const Logger& log) {
    for (const UpgradeStep& step : upgradeSteps()) {
        // With a stored version of 8 the steps marked 2 to 8 are skipped, and those marked 10, 10
        // and 11 run in that order.
        if (from >= step.runsBelow) continue;
        try {
            step.run(connection);
        } catch (const DbError& error) {
            if (!step.guarded) throw;
            log.info(error.message(), error.message());
        }
    }
}

void ensureLookupIndexes(SqliteConnection& connection, const Logger& log) {
    // This runs for a current file too, where IF NOT EXISTS turns it into a no-op once the indexes
    // are there. A failure is logged and not thrown, since queries find the same rows without an
    // index.
    for (const char* const sql : {kMessageEntityIdIndexSql, kMessageEntityTimeIndexSql}) {
        try {
            connection.exec(sql);
        } catch (const DbError& error) {
            log.info(error.message(), error.message());
        }
    }
}

}  // namespace

void migrateToCurrent(SqliteConnection& connection, const Logger& log) {
    const int stored = userVersion(connection);
    if (stored == 0) {
        for (const TableLayout* table : allTables()) connection.exec(createTableSql(*table));
    } else if (stored < kSchemaVersion) {
        upgrade(connection, stored, log);
    }
    ensureLookupIndexes(connection, log);
    if (stored != kSchemaVersion) connection.exec("PRAGMA user_version = " + std::to_string(kSchemaVersion));
}

}  // namespace qm
