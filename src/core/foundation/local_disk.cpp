#include "core/foundation/local_disk.h"

#include <algorithm>
#include <array>
#include <sys/vfs.h>

namespace qm {
namespace {

// Magic numbers of statfs(2): ext2/3/4, XFS, Btrfs, tmpfs, F2FS, bcachefs, ZFS.
constexpr std::array<unsigned long, 7> kLocalDiskTypes = {0xEF53, 0x58465342, 0x9123683E, 0x01021994,
                                                          0xF2F52010, 0xCA451A4E, 0x2FC12FC1};

}  // namespace

bool isOnLocalDisk(int fd) {
    struct statfs fileSystem {};
    if (::fstatfs(fd, &fileSystem) != 0) return false;
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    return std::find(kLocalDiskTypes.begin(), kLocalDiskTypes.end(), type) != kLocalDiskTypes.end();
}

}  // namespace qm
