#include "platform/StopSignal.h"

#include <unistd.h>

#include <csignal>

namespace tw {
namespace {

volatile std::sig_atomic_t g_signal = 0;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnStopSignal(int signal) {
    if (g_signal != 0) {
        static const char kText[] = "\nTarveloWEB: secondo segnale, uscita immediata\n";
        ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
        (void)ignored;
        ::_exit(5);
    }
    g_signal = signal;
}

}  // namespace

struct StopSignal::Handlers {
    struct sigaction previous[3];
};

StopSignal::StopSignal() : handlers_(std::make_unique<Handlers>()) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a wait on the network wakes up and sees the stop
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &action, &handlers_->previous[i]);
}

StopSignal::~StopSignal() {
    for (int i = 0; i < 3; ++i) sigaction(kSignals[i], &handlers_->previous[i], nullptr);
}

bool StopSignal::Requested() { return g_signal != 0; }
int StopSignal::Number() { return g_signal; }
std::string StopSignal::Name(int signal) {
    switch (signal) {
        case SIGINT: return "SIGINT";
        case SIGTERM: return "SIGTERM";
        case SIGHUP: return "SIGHUP";
        default: return std::to_string(signal);
    }
}
void StopSignal::Raise(int signal) { g_signal = signal; }
void StopSignal::Clear() { g_signal = 0; }

}  // namespace tw
