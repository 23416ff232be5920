#include "app/app_container.h"

namespace qm {

AppContainer::AppContainer(QObject* parent) : QObject(parent) {}

}  // namespace qm
