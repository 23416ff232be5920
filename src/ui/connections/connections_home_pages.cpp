#include "ui/connections/connections_home_pages.h"

#include "ui/connections/pc_connections_tab.h"

namespace qm {

QWidget* ConnectionsHomePages::createConnectionsTab() { return new PCConnectionsTab(services_()); }

}  // namespace qm
