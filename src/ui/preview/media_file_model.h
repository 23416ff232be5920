#pragma once

#include <QString>

namespace qm {

// One item of a media gallery: the cloud file's id, its local path, and whether it is a video.
struct MediaFileModel {
    QString id;
    QString path;
    bool isVideo = false;

    bool operator==(const MediaFileModel&) const = default;
};

}  // namespace qm
