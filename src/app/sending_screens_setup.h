#pragma once

#include "core/foundation/result.h"
#include "ui/sending/sending_navigation.h"

namespace qm {

class AppContainer;

// The outbox and web-share screens' notifiers from the container; fails as the server does.
Result<SendingScreenServices> sendingScreenServices(AppContainer& container);

}  // namespace qm
