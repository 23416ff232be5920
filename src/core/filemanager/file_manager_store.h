#pragma once

#include "core/db/app_database.h"
#include "core/db/local_file_msg_dao.h"
#include "core/db/local_msg_dao.h"
#include "core/db/message_entity_dao.h"
#include "core/db/pan_entity_dao.h"
#include "core/filemanager/file_manager_listing.h"
#include "core/foundation/future.h"
#include "core/foundation/result.h"

#include <QObject>

namespace qm {

// The records the file manager lists and deletes.
class FileManagerStore {
public:
    virtual ~FileManagerStore() = default;

    // Every row of the LAN history, the cloud messages, their files and the drive transfers.
    virtual Future<Result<FileManagerRows>> readAll() = 0;
    // Deletes rows whose file is gone.
    virtual Future<Status> deleteGone(const GoneFileRows& gone) = 0;
    // Deletes the record one entry was built from: a drive record or a cloud file row by its id
    // (the cloud message stays), the LAN history rows by the row's entity id.
    virtual Future<Status> deleteRecord(const FileManagerEntry& entry) = 0;
};

// The store on the local database, through the tables' access objects; the tables are read one
// after another.
class DatabaseFileManagerStore : public QObject, public FileManagerStore {
    Q_OBJECT
public:
    explicit DatabaseFileManagerStore(AppDatabase& database, QObject* parent = nullptr);

    Future<Result<FileManagerRows>> readAll() override;
    Future<Status> deleteGone(const GoneFileRows& gone) override;
    Future<Status> deleteRecord(const FileManagerEntry& entry) override;

private:
    MessageEntityDao messageEntityDao_;
    LocalMsgDao localMsgDao_;
    LocalFileMsgDao fileHelperDao_;
    PanEntityDao panEntityDao_;
};

}  // namespace qm
