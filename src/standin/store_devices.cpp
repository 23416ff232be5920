/*
 * Keeps the device rows of each user, found by user id and device id together. Reads share one
 * column list and one row reader, so every lookup yields the same DeviceRow shape. Writes go
 * through a single upsert, while removal and the valid flag have statements of their own that
 * report whether a row was hit.
 */
#include "standin/backend_store.h"

namespace qm::standin {
namespace {

// readDevice picks columns by position, so a change of order here must be made there too.
constexpr const char* kDeviceColumns =
    "SELECT id, user_id, uuid, did, ip, version, port, https, fingerprint, alias, device_model, device_type, "
    "all_ips, im_token, valid FROM devices ";

// user_id is column 1 but fills a late member of CloudDevice; im_token (13) and valid (14) belong
// to the row around it.
DeviceRow readDevice(Statement& s) {
    const CloudDevice device{s.integer(0), s.text(2), s.text(3),  s.text(4),  s.text(5),  s.integer(6), s.integer(7) != 0,
                             s.text(8),    s.text(9), s.text(10), s.text(11), s.text(12), s.integer(1),
                             std::nullopt};  // the list says whether it is online, not the store
    return DeviceRow{device, s.text(13), s.integer(14) != 0};
}

}  // namespace

// At most one row can match, since the upsert in putDevice relies on (user_id, did) being unique.
std::optional<DeviceRow> BackendStore::device(qint64 userId, const QString& did) {
    auto found = rows<DeviceRow>(std::string(kDeviceColumns) + "WHERE user_id = ? AND did = ?", {userId, did}, readDevice);
    if (found.empty()) return std::nullopt;
    return found.front();
}

std::vector<DeviceRow> BackendStore::devices(qint64 userId) {
    return rows<DeviceRow>(std::string(kDeviceColumns) + "WHERE user_id = ? ORDER BY id", {userId}, readDevice);
}

// A count(*) without grouping yields one row even when nothing matches, so front() has a value.
qint64 BackendStore::validDeviceCount(qint64 userId) {
    return rows<qint64>("SELECT count(*) FROM devices WHERE user_id = ? AND valid = 1", {userId},
                        [](Statement& s) { return s.integer(0); })
        .front();
}

void BackendStore::putDevice(const DeviceRow& row) {
    const CloudDevice& d = row.device;
    // On a conflict the row keeps its id and its first uuid, as neither is in the SET list. A
    // device that registers again therefore keeps its place in devices(), which sorts by id.
    run("INSERT INTO devices (user_id, uuid, did, ip, version, port, https, fingerprint, alias, device_model, "
        "device_type, all_ips, im_token, valid) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
        "ON CONFLICT (user_id, did) DO UPDATE SET ip = excluded.ip, version = excluded.version, port = excluded.port, "
        "https = excluded.https, fingerprint = excluded.fingerprint, alias = excluded.alias, "
        "device_model = excluded.device_model, device_type = excluded.device_type, all_ips = excluded.all_ips, "
        "im_token = excluded.im_token, valid = excluded.valid",
        {d.userId, d.uuid, d.did, d.ip, d.version, d.port, toSql(d.https), d.fingerprint, d.alias, d.deviceModel,
         d.deviceType, d.allIps, row.imToken, toSql(row.valid)});
}

bool BackendStore::removeDevice(qint64 userId, const QString& did) {
    return run("DELETE FROM devices WHERE user_id = ? AND did = ?", {userId, did}) == 1;
}

bool BackendStore::setDeviceValid(qint64 userId, const QString& did, bool valid) {
    return run("UPDATE devices SET valid = ? WHERE user_id = ? AND did = ?", {toSql(valid), userId, did}) == 1;
}

}  // namespace qm::standin
