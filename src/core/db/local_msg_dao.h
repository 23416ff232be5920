#pragma once

#include "core/db/app_database.h"
#include "core/db/cloud_msg_data.h"
#include "core/db/local_msg_data_tb.h"

#include <optional>
#include <vector>

namespace qm {

// Access object of the cloud message table local_msg_data_tb.
class LocalMsgDao {
public:
    explicit LocalMsgDao(AppDatabase& database) : database_(database) {}

    // Stores a cloud message under a user id with a status (see saveLocalMsg).
    Future<Result<qint64>> saveCloudMsg(qint64 userId, const CloudMsgData& message, qint64 status) const;
    // Inserts the message (the new row's id) or, when its msg_id is stored already, changes only
    // that row's status (the rows changed). One transaction.
    Future<Result<qint64>> saveLocalMsg(const LocalMsgDataTbCompanion& message) const;
    Future<Result<std::optional<LocalMsgDataTbData>>> getByMsgId(const QString& msgId) const;
    // One page of a conversation: at most 10 rows of that user and key, newest first, after
    // `offset` rows. A failed query is logged and gives an empty page.
    Future<Result<std::vector<LocalMsgDataTbData>>> getList(const QString& chatSearchKey, qint64 offset,
                                                            qint64 userId) const;
    Future<Result<int>> deleteByMsgId(const QString& msgId) const;
    // Every row, for the file manager.
    Future<Result<std::vector<LocalMsgDataTbData>>> getAll() const;

private:
    AppDatabase& database_;
};

}  // namespace qm
