#include "platform/LinkCut.h"

#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/LinkWatchdog.h"

namespace tw {
namespace {

bool IsTcpSocket(int fd) {
    int type = 0, domain = 0;
    socklen_t length = sizeof type;
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) return false;
    length = sizeof domain;
    if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) != 0) return false;
    return domain == AF_INET || domain == AF_INET6;
}

}  // namespace

std::set<int> OpenTcpSockets() {
    std::set<int> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::string name = entry.path().filename().string();
        int fd = 0;
        try {
            fd = std::stoi(name);
        } catch (...) {
            continue;
        }
        if (IsTcpSocket(fd)) out.insert(fd);
    }
    return out;
}

bool CutLink(const std::set<int>& sockets, const std::function<void()>& cancel) {
    // Shut down, never close: the driver still owns the descriptors and closes them. Then the
    // driver's cancel, where the caller gives one: a driver may go on waiting on a socket shut
    // down under it (FreeTDS over TLS), and its cancel, written to the dead socket, fails at
    // once and ends the call. Callers give none where the cancel would wait on the network.
    for (int fd : sockets) ::shutdown(fd, SHUT_RDWR);
    if (cancel) cancel();
    return true;
}

}  // namespace tw
