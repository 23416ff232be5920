#pragma once

namespace qm {

// Whether the open file or folder `fd` lies on a file system of a local disk or of memory (ext4, XFS,
// Btrfs, tmpfs, ...), where a small write finishes in microseconds. False for network, FUSE and
// removable-media file systems, whose calls may stall for seconds, and when it cannot be told.
bool isOnLocalDisk(int fd);

}  // namespace qm
