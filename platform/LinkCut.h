// How the link watchdog cuts a call that outlived its bound (see LinkWatchdog.h): Linux shuts
// the connection's sockets down; Windows cancels the running call. Internal to the watchdog.
#pragma once

#include <functional>
#include <set>

namespace tw {

// `sockets` are the connection's (empty on Windows); `cancel` asks the driver to cancel the
// running call, or is empty between calls. False when there was nothing to cut (Windows,
// between calls): the watchdog tries again while the call lasts.
bool CutLink(const std::set<int>& sockets, const std::function<void()>& cancel);

}  // namespace tw
