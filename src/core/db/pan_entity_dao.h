#pragma once

#include "core/db/app_database.h"
#include "core/db/pan_local_entity.h"
#include "core/db/pan_local_entity_tb.h"

#include <optional>
#include <vector>

namespace qm {

// Access object of pan_local_entity_tb, the cloud-drive transfer records.
class PanEntityDao {
public:
    explicit PanEntityDao(AppDatabase& database) : database_(database) {}

    Future<Result<qint64>> addRecord(const PanLocalEntityTbCompanion& record) const;
    // Every row with that drive path, in no particular order.
    Future<Result<std::vector<PanLocalEntityTbData>>> getByPanPath(const QString& panPath) const;
    // The record of the first row with that drive path, or none.
    Future<Result<std::optional<PanLocalEntity>>> getPanLocalEntity(const QString& panPath) const;
    // For each drive path, in order, what `getPanLocalEntity` gives for it: one pass over the
    // table for a whole folder, whatever its size.
    Future<Result<std::vector<std::optional<PanLocalEntity>>>> getPanLocalEntities(std::vector<QString> panPaths) const;
    Future<Result<int>> deleteById(qint64 id) const;
    // Every row, for the file manager.
    Future<Result<std::vector<PanLocalEntityTbData>>> getAll() const;

private:
    AppDatabase& database_;
};

}  // namespace qm
