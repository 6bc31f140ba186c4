#pragma once
// A session manager of the X desktop (XSMP over ICE), as small as a test needs:
// it takes one client, asks it to save for the session's end, and tells it to
// die, the way a desktop does at log-out.
#include <QString>

namespace kestrune::e2e {

class SessionManager {
public:
    SessionManager();
    ~SessionManager();
    // For the client's SESSION_MANAGER; empty when listening failed.
    QString address() const { return address_; }

    // Each waits, serving the client meanwhile; false on timeout.
    bool waitForClient(int timeoutMs = 10000);
    bool saveForShutdown(int timeoutMs = 10000); // SaveYourself(shutdown), until SaveYourselfDone
    bool die(int timeoutMs = 10000);             // Die, until the client has gone

    struct State;

private:
    bool serveUntil(bool State::*flag, int timeoutMs);
    State *s_;
    QString address_;
};

} // namespace kestrune::e2e
