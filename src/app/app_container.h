#pragma once

#include <QObject>

namespace qm {

// The one object that owns every notifier and service of the running program. Made in `main`,
// it hands them out to screens and services; nothing else holds global state.
class AppContainer : public QObject {
    Q_OBJECT
public:
    explicit AppContainer(QObject* parent = nullptr);
};

}  // namespace qm
