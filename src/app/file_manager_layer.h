#pragma once

#include <memory>

namespace qm {

class DriveLayer;
class FileManagerProviderNotifier;
class StartValues;

// Every transferred file that still exists, from the database.
class FileManagerLayer {
public:
    FileManagerLayer(StartValues& start, DriveLayer& drives);
    ~FileManagerLayer();

    // Made on first use, empty until its first refresh.
    FileManagerProviderNotifier& fileManager();

private:
    StartValues& start_;
    DriveLayer& drives_;
    std::unique_ptr<FileManagerProviderNotifier> fileManager_;
};

}  // namespace qm
