#pragma once

#include "core/backend/kvo_api.h"
#include "core/cloud/cloud_device.h"
#include "core/cloud/storage_access_config.h"
#include "core/foundation/device.h"
#include "core/foundation/future.h"

#include <optional>
#include <vector>

namespace qm {

// The backend routes whose answers are the cloud's records: this device's registration with
// its messaging signature, the user's devices and the storage access configurations. A light
// handle on the backend client, which must outlive it.
class CloudApi {
public:
    explicit CloudApi(KvoApi& api) : api_(api) {}

    Future<RespOf<ImStateData>> registerDevice(const Device& device) const;
    Future<RespOf<std::vector<CloudDevice>>> getUserDevices() const;

    // Storage access configurations. `secretKey` nullopt in an update leaves it unchanged. The
    // current one is none when the user has not chosen one (the payload is null or empty).
    Future<RespOf<std::optional<StorageAccessConfig>>> getUserStorageAccessConfig() const;
    Future<Resp> setUserStorageAccessConfig(qint64 accessConfigId) const;
    Future<RespOf<std::vector<StorageAccessConfig>>> getStorageAccessConfigList() const;
    Future<Resp> createStorageAccessConfig(const StorageAccessConfig& config) const;
    Future<Resp> updateStorageAccessConfig(const StorageAccessConfig& config) const;
    Future<Resp> deleteStorageAccessConfig(qint64 id) const;

private:
    KvoApi& api_;
};

}  // namespace qm
