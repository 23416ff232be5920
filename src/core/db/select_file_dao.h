#pragma once

#include "core/db/app_database.h"
#include "core/db/select_file_tb.h"

#include <vector>

namespace qm {

// Access object of select_file_tb, the stored pending-send list.
class SelectFileDao {
public:
    explicit SelectFileDao(AppDatabase& database) : database_(database) {}

    Future<Result<qint64>> addRecord(const SelectFileTbCompanion& record) const;
    // All or nothing: every write set is checked first, then all are inserted in list order
    // inside one transaction.
    Future<Status> batchAddRecords(const std::vector<SelectFileTbCompanion>& records) const;
    Future<Result<int>> deleteByFilePath(const QString& filePath) const;
    Future<Result<int>> clear() const;
    // Newest first, at most 1,000,000.
    Future<Result<std::vector<SelectFileTbData>>> getList() const;

private:
    AppDatabase& database_;
};

}  // namespace qm
