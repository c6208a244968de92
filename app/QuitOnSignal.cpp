/*
 * Carries a signal out of its handler through a socket pair: the handler only writes a byte to one
 * end, and a notifier on the other end runs the quit callback from the event loop, where code that
 * is not async-signal-safe may run.
 */
#include "app/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {
int g_signalFds[2] = {-1, -1};

void OnSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_signalFds[0], &byte, 1);
}
} // namespace

void QuitEventLoopOnSignals(std::function<void()> quit)
{
    if (g_signalFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFds) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalFds[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [quit = std::move(quit)] {
        char byte;
        [[maybe_unused]] const auto n = ::read(g_signalFds[1], &byte, 1);
        if (quit)
            quit();
        else
            QCoreApplication::quit();
    });
    // The handlers are installed last, so the socket pair and its notifier exist before a signal
    // can reach OnSignal.
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}
#else
void QuitEventLoopOnSignals(std::function<void()>) {}
#endif
