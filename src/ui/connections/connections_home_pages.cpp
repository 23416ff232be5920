#include "ui/connections/connections_home_pages.h"

#include "ui/connections/connections_tab.h"
#include "ui/connections/pc_connections_tab.h"

namespace qm {

QWidget* ConnectionsHomePages::createConnectionsTab() {
    // The mobile tab opens what is tapped as a page of its own; the desktop one shows it beside the list.
    ConnectionsServices services = services_();
    if (!services.desktop) return new ConnectionsTab(std::move(services));
    return new PCConnectionsTab(std::move(services));
}

}  // namespace qm
