#pragma once

#include "core/db/app_database.h"
#include "core/db/clipboard_content_tb.h"

#include <vector>

namespace qm {

// Access object of clipboard_content_tb, the history of received clipboard texts.
class ClipboardDao {
public:
    explicit ClipboardDao(AppDatabase& database) : database_(database) {}

    Future<Result<qint64>> addRecord(const ClipboardContentTbCompanion& record) const;
    // Newest first, at most 10,000.
    Future<Result<std::vector<ClipboardContentTbData>>> getList() const;
    Future<Result<int>> deleteById(qint64 id) const;
    Future<Result<int>> clear() const;

private:
    AppDatabase& database_;
};

}  // namespace qm
