#include "platform/StopSignal.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <csignal>
#include <thread>

namespace tw {
namespace {

// The flag, and what the handlers need to wait for the run's end. Handlers run on threads
// of their own (the console's control thread, the stop window's thread).
std::atomic<int> g_signal{0};
HANDLE g_runEnded = nullptr;  // set when the handlers are taken away: main is returning

// Windows ends a program a few seconds after its console is closed or its session ends;
// the run uses that time to roll back.
constexpr DWORD kCloseWaitMs = 20000;
constexpr UINT kQuitStopWindow = WM_APP + 1;
constexpr const wchar_t* kStopWindowClass = L"TarveloWEB.StopRequests";

[[noreturn]] void EndAtOnce() {
    static const char kText[] = "\nTarveloWEB: secondo segnale, uscita immediata\n";
    DWORD written = 0;
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error && error != INVALID_HANDLE_VALUE) WriteFile(error, kText, sizeof kText - 1, &written, nullptr);
    TerminateProcess(GetCurrentProcess(), 5);
    ExitProcess(5);
}

// A key press asks again: the second one ends the program.
void Pressed(int signal) {
    int none = 0;
    if (!g_signal.compare_exchange_strong(none, signal)) EndAtOnce();
}

// The console, session or system is going away: ask once, then give the run the time
// Windows allows before it ends the program.
void Closing() {
    int none = 0;
    g_signal.compare_exchange_strong(none, SIGTERM);
    if (g_runEnded) WaitForSingleObject(g_runEnded, kCloseWaitMs);
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT: Pressed(SIGINT); return TRUE;
        case CTRL_BREAK_EVENT: Pressed(SIGBREAK); return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT: Closing(); return TRUE;
        default: return FALSE;
    }
}

// A hidden window gets what Windows tells the windows of a program: taskkill's close request
// and the end of the session (a program without console gets no console event for it).
LRESULT CALLBACK OnStopWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE: {
            int none = 0;
            g_signal.compare_exchange_strong(none, SIGTERM);
            return 0;
        }
        case WM_QUERYENDSESSION: return TRUE;
        case WM_ENDSESSION:
            if (wParam) Closing();
            return 0;
        case kQuitStopWindow:
            DestroyWindow(window);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The hidden window and the thread that runs its messages. Windows may be slow to give a
// program its first window (the desktop's process starting); the run never waits for that
// longer than a moment at its start. At its end it waits longer: a process that ends while this
// thread is still inside the window calls leaves Wine's client writing to a closed server link,
// and its complaints land on the run's standard error.
class StopWindow {
public:
    StopWindow() : shared_(std::make_shared<Shared>()) {
        thread_ = std::thread([shared = shared_] { Run(*shared); });
        if (shared_->ready) WaitForSingleObject(shared_->ready, kWaitMs);
    }
    ~StopWindow() {
        shared_->quit = true;
        if (HWND window = shared_->window) PostMessageW(window, kQuitStopWindow, 0, 0);
        if (shared_->done && WaitForSingleObject(shared_->done, kEndWaitMs) == WAIT_OBJECT_0) thread_.join();
        else thread_.detach();  // still inside the system's window calls: the process's end ends it
    }
    StopWindow(const StopWindow&) = delete;
    StopWindow& operator=(const StopWindow&) = delete;

private:
    static constexpr DWORD kWaitMs = 1000;
    static constexpr DWORD kEndWaitMs = 10000;

    // What the thread shares with its owner; kept by whichever of the two goes last.
    struct Shared {
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        std::atomic<HWND> window{nullptr};
        std::atomic<bool> quit{false};
        ~Shared() {
            if (ready) CloseHandle(ready);
            if (done) CloseHandle(done);
        }
    };

    static void Run(Shared& shared) {
        HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = OnStopWindowMessage;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = kStopWindowClass;
        RegisterClassExW(&windowClass);
        // Never shown: a tool window, without caption, of no size.
        HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, kStopWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                      instance, nullptr);
        shared.window = window;
        if (shared.ready) SetEvent(shared.ready);
        // Either the owner sees the window and asks it to go, or this sees the request.
        if (window && shared.quit) {
            DestroyWindow(window);
        } else if (window) {
            MSG message;
            while (GetMessageW(&message, nullptr, 0, 0) > 0) {
                TranslateMessage(&message);
                DispatchMessageW(&message);
            }
        }
        shared.window = nullptr;
        if (shared.done) SetEvent(shared.done);
    }

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
};

}  // namespace

struct StopSignal::Handlers {
    std::unique_ptr<StopWindow> window;
};

StopSignal::StopSignal() : handlers_(std::make_unique<Handlers>()) {
    if (!g_runEnded) g_runEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(g_runEnded);
    SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    handlers_->window = std::make_unique<StopWindow>();
}

StopSignal::~StopSignal() {
    SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    // A handler still waiting lets Windows end the program now. The event itself stays: a
    // handler may still be about to wait on it.
    if (g_runEnded) SetEvent(g_runEnded);
    handlers_->window.reset();
}

bool StopSignal::Requested() { return g_signal != 0; }
int StopSignal::Number() { return g_signal; }
std::string StopSignal::Name(int signal) {
    switch (signal) {
        case SIGINT: return "Ctrl+C";
        case SIGBREAK: return "Ctrl+Break";
        case SIGTERM: return "di chiusura (console chiusa, fine sessione, arresto di Windows o taskkill)";
        default: return std::to_string(signal);
    }
}
void StopSignal::Raise(int signal) { g_signal = signal; }
void StopSignal::Clear() { g_signal = 0; }

}  // namespace tw
