#pragma once

#include "core/db/app_database.h"
#include "core/db/local_file_msg_tb.h"

#include <optional>
#include <vector>

namespace qm {

// Access object of local_file_msg_tb, the files of cloud file messages.
class LocalFileMsgDao {
public:
    explicit LocalFileMsgDao(AppDatabase& database) : database_(database) {}

    // Inserts the file (the new row's id) or, when its file_id is stored already, writes every
    // present slot into that row (the rows changed). One transaction.
    Future<Result<qint64>> saveLocalFileMsg(const LocalFileMsgTbCompanion& file) const;
    Future<Result<std::optional<LocalFileMsgTbData>>> getByFileId(const QString& fileId) const;
    // The files of one message, in no particular order.
    Future<Result<std::vector<LocalFileMsgTbData>>> getList(const QString& msgId) const;
    Future<Result<int>> deleteAllByMsgId(const QString& msgId) const;
    Future<Result<int>> deleteById(qint64 id) const;
    // Every row, for the file manager.
    Future<Result<std::vector<LocalFileMsgTbData>>> getAll() const;

private:
    AppDatabase& database_;
};

}  // namespace qm
