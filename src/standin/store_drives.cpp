/*
 * Stores each user's drives and reads the catalogue of drive types, which is shared by all users.
 * Statements on existing drives match the user id as well as the drive id, so an id that belongs
 * to another user behaves like one that does not exist. Two column lists feed two readers by
 * position.
 */
#include "standin/backend_store.h"

namespace qm::standin {
namespace {

constexpr const char* kDriveColumns = "SELECT id, uuid, custom_name, pwd, pan_id, server_url, account FROM drives ";

// pwd (3) and server_url (5) are read as optional text, so a missing value stays distinct from an
// empty one.
DriveRow readDrive(Statement& s) {
    return DriveRow{s.integer(0), s.text(1), s.text(2), optionalColumnText(s, 3), s.integer(4), optionalColumnText(s, 5), s.text(6)};
}

constexpr const char* kTypeColumns = "SELECT id, name, type, logo_url, server_url, official_url FROM drive_types ";

DriveTypeRow readType(Statement& s) {
    return DriveTypeRow{s.integer(0), s.text(1), s.text(2), s.text(3), optionalColumnText(s, 4), optionalColumnText(s, 5)};
}

}  // namespace

std::vector<DriveRow> BackendStore::drives(qint64 userId) {
    return rows<DriveRow>(std::string(kDriveColumns) + "WHERE user_id = ? ORDER BY id", {userId}, readDrive);
}

std::optional<DriveRow> BackendStore::drive(qint64 userId, qint64 driveId) {
    auto found = rows<DriveRow>(std::string(kDriveColumns) + "WHERE user_id = ? AND id = ?", {userId, driveId}, readDrive);
    if (found.empty()) return std::nullopt;
    return found.front();
}

// d.id is ignored; the database assigns the id, which has to be read before another insert on this
// connection replaces it.
qint64 BackendStore::createDrive(qint64 userId, const DriveRow& d) {
    run("INSERT INTO drives (user_id, uuid, custom_name, pwd, pan_id, server_url, account) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {userId, d.uuid, d.customName, toSql(d.pwd), d.panId, toSql(d.serverUrl), d.account});
    return db_.lastInsertRowId();
}

// Overwrites all five editable columns, so the caller must pass the complete row: an unset pwd is
// written as unset and does not keep the old one. The uuid stays as created.
bool BackendStore::updateDrive(qint64 userId, const DriveRow& d) {
    return run("UPDATE drives SET custom_name = ?, pwd = ?, pan_id = ?, server_url = ?, account = ? "
               "WHERE user_id = ? AND id = ?",
               {d.customName, toSql(d.pwd), d.panId, toSql(d.serverUrl), d.account, userId, d.id}) == 1;
}

bool BackendStore::deleteDrive(qint64 userId, qint64 driveId) {
    return run("DELETE FROM drives WHERE user_id = ? AND id = ?", {userId, driveId}) == 1;
}

std::vector<DriveTypeRow> BackendStore::driveTypes() {
    return rows<DriveTypeRow>(std::string(kTypeColumns) + "ORDER BY id", {}, readType);
}

std::optional<DriveTypeRow> BackendStore::driveType(qint64 typeId) {
    auto found = rows<DriveTypeRow>(std::string(kTypeColumns) + "WHERE id = ?", {typeId}, readType);
    if (found.empty()) return std::nullopt;
    return found.front();
}

}  // namespace qm::standin
