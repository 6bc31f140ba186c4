/*
 * Turns SIGTERM, SIGINT and SIGHUP into the requested signal. The handler only writes the signal
 * number as one byte to a non-blocking pipe, and a notifier on the read end calls readPipe in the
 * event loop.
 */
#include "platform/EndSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kestrune {

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void onEndSignal(int sig)
{
    // errno is saved and restored so that the interrupted code sees its own value.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1); // a full pipe already holds a request
    errno = saved;
}

} // namespace

EndSignals::EndSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // then the signals keep their default action
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &EndSignals::readPipe);
    struct sigaction sa {};
    sa.sa_handler = onEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
}

EndSignals::~EndSignals()
{
    if (g_pipe[0] < 0)
        return;
    // The default actions come back before the pipe is closed, so no handler writes to a closed
    // descriptor.
    for (int sig : kSignals)
        ::signal(sig, SIG_DFL);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void EndSignals::readPipe()
{
    unsigned char buf[16];
    const ssize_t n = ::read(g_pipe[0], buf, sizeof buf);
    // Signals that arrive together are read in one go and give one requested, with the first
    // number.
    if (n > 0)
        Q_EMIT requested(int(buf[0]));
}

} // namespace kestrune
