#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

namespace qm {

// The line icons of the screens, drawn in one colour on a 24-unit grid.
enum class IconKind {
    appMark,
    link,
    folder,
    copy,
    settings,
    download,
    cloud,
    inbox,
    desktop,
    laptop,
    phone,
    windowsLogo,
    terminal,
    web,
    server,
    unknownDevice,
    wifi,
    wifiOff,
    image,
    video,
    pdf,
    text,
    apk,
    file,
    message,
    close,
    check,
    edit,
    refresh,
    bolt,
    sweep,
    trash,
    checkCircle,
    qrCode,
    error,
    arrowBack,
    arrowForward,
    qrScanner,
    plus,
    questionMark,
    person,
    info,
    eyeFilled,    // a secret field while its text is hidden
    eyeOutlined,  // the same while its text shows
    warning,
};

// The icon at `size` logical pixels for the given device pixel ratio.
QPixmap iconPixmap(IconKind kind, const QColor& color, int size, qreal devicePixelRatio = 1.0);

// The icon in the usual sizes, for buttons and labels; the same kind and colour give the same
// icon every time. Application thread only.
QIcon makeIcon(IconKind kind, const QColor& color);

}  // namespace qm
