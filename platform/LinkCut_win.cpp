#include "platform/LinkCut.h"

#include "platform/LinkWatchdog.h"

namespace tw {

std::set<int> OpenTcpSockets() { return {}; }

bool CutLink(const std::set<int>& /*sockets*/, const std::function<void()>& cancel) {
    if (!cancel) return false;
    cancel();
    return true;
}

}  // namespace tw
