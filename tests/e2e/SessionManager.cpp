/*
 * A small XSMP session manager over ICE that a test drives against one client. The constructor
 * sets up the SM library with newClient as the handler for each new client, opens ICE listening
 * sockets and publishes their network ids as address(). One State, reached by every callback
 * through its SmPointer, holds the accepted connections, the current client and three flags. Each
 * public wait first sends its request, then serveUntil polls the sockets and hands ICE messages to
 * the library until a callback sets the flag it watches. waitForClient must succeed first, because
 * saveForShutdown and die return false while no client is held.
 */
#include "SessionManager.h"

#include <QDeadlineTimer>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <vector>

namespace kestrune::e2e {

// Shared by the manager and all the callbacks: conns lists every accepted ICE connection, client
// is the session connection most recently handed to newClient, and the flags are what serveUntil
// waits on.
struct SessionManager::State {
    IceListenObj *listens = nullptr;
    int listenCount = 0;
    std::vector<IceConn> conns;
    SmsConn client = nullptr;
    bool registered = false;
    bool saved = false;
    bool closed = false;
};

namespace {

using State = SessionManager::State;

// Frees any id the client offers without using it, so the client is always given a new one; if no
// id can be generated a fixed one is sent instead.
Status registerClient(SmsConn conn, SmPointer data, char *previousId)
{
    auto *s = static_cast<State *>(data);
    std::free(previousId);
    char *id = SmsGenerateClientID(conn);
    if (!id)
        id = strdup("1kestrunetest000000000000000000000000");
    SmsRegisterClientReply(conn, id);
    std::free(id);
    s->registered = true;
    return 1;
}

// Interaction is granted at once, so a client that asks to interact is never left waiting.
void interactRequest(SmsConn conn, SmPointer, int) { SmsInteract(conn); }
void interactDone(SmsConn, SmPointer, Bool) {}
// A save request from the client itself is ignored; only the manager's own SmsSaveYourself starts
// a save.
void saveYourselfRequest(SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}
void phase2Request(SmsConn conn, SmPointer) { SmsSaveYourselfPhase2(conn); }
// Sets the flag that saveForShutdown waits on.
void saveYourselfDone(SmsConn, SmPointer data, Bool) { static_cast<State *>(data)->saved = true; }
// Closes the ICE connection without shutdown negotiation and removes it from conns so serveUntil
// stops polling it; clearing client makes any later saveForShutdown or die return false.
void closeConnection(SmsConn conn, SmPointer data, int count, char **reasons)
{
    auto *s = static_cast<State *>(data);
    SmFreeReasons(count, reasons);
    IceConn ice = SmsGetIceConnection(conn);
    SmsCleanUp(conn);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    std::erase(s->conns, ice);
    s->client = nullptr;
    s->closed = true;
}
// Properties are not kept: each one and the array holding them are freed here.
void setProperties(SmsConn, SmPointer, int count, SmProp **props)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(props[i]);
    std::free(props);
}
void deleteProperties(SmsConn, SmPointer, int count, char **names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}
// Always answers with an empty property list.
void getProperties(SmsConn conn, SmPointer) { SmsReturnProperties(conn, 0, nullptr); }

// Called for each connecting client: it becomes the current client, and every callback is enabled
// with the State pointer as its data.
Status newClient(SmsConn conn, SmPointer data, unsigned long *mask, SmsCallbacks *cb, char **)
{
    auto *s = static_cast<State *>(data);
    s->client = conn;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    cb->register_client = {registerClient, data};
    cb->interact_request = {interactRequest, data};
    cb->interact_done = {interactDone, data};
    cb->save_yourself_request = {saveYourselfRequest, data};
    cb->save_yourself_phase2_request = {phase2Request, data};
    cb->save_yourself_done = {saveYourselfDone, data};
    cb->close_connection = {closeConnection, data};
    cb->set_properties = {setProperties, data};
    cb->delete_properties = {deleteProperties, data};
    cb->get_properties = {getProperties, data};
    return 1;
}

// Any local client will do: the test's own display is private.
Bool anyHost(char *) { return True; }

} // namespace

// If either setup step fails the constructor returns early, leaving address_ empty, which is how
// callers see the failure; listens stays null when listening failed, and the destructor checks for
// that.
SessionManager::SessionManager() : s_(new State)
{
    char error[256] = {};
    if (!SmsInitialize("kestrune-test", "1.0", newClient, s_, anyHost, sizeof error, error))
        return;
    if (!IceListenForConnections(&s_->listenCount, &s_->listens, sizeof error, error))
        return;
    // Host-based authentication on each listener accepts any host, so clients connect without an
    // authority file.
    for (int i = 0; i < s_->listenCount; ++i)
        IceSetHostBasedAuthProc(s_->listens[i], anyHost);
    char *ids = IceComposeNetworkIdList(s_->listenCount, s_->listens);
    address_ = QString::fromLocal8Bit(ids);
    std::free(ids);
}

// Closes any connection still open without negotiation, then frees the listeners.
SessionManager::~SessionManager()
{
    for (IceConn c : s_->conns) {
        IceSetShutdownNegotiation(c, False);
        IceCloseConnection(c);
    }
    if (s_->listens)
        IceFreeListenObjs(s_->listenCount, s_->listens);
    delete s_;
}

// flag is a pointer to a member of State, so one loop serves all three waits. The fd list is
// rebuilt on each pass because conns changes as clients come and go; listeners come first, so an
// index below listenCount is a listener and the rest map onto conns in order. The 50 ms poll
// timeout makes the deadline be checked again at least that often.
bool SessionManager::serveUntil(bool State::*flag, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!(s_->*flag)) {
        if (deadline.hasExpired())
            return false;
        std::vector<pollfd> fds;
        for (int i = 0; i < s_->listenCount; ++i)
            fds.push_back({IceGetListenConnectionNumber(s_->listens[i]), POLLIN, 0});
        for (IceConn c : s_->conns)
            fds.push_back({IceConnectionNumber(c), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP)))
                continue;
            if (int(i) < s_->listenCount) {
                IceAcceptStatus status;
                if (IceConn c = IceAcceptConnection(s_->listens[i], &status))
                    s_->conns.push_back(c);
            } else {
                IceConn c = s_->conns[i - size_t(s_->listenCount)];
                if (IceProcessMessages(c, nullptr, nullptr) == IceProcessMessagesIOError) {
                    IceSetShutdownNegotiation(c, False);
                    IceCloseConnection(c);
                    std::erase(s_->conns, c);
                    // A read error counts as the client having gone, so die() also ends when the
                    // connection simply drops.
                    s_->closed = true;
                }
                // Processing may erase from conns and shift the indexes fds was built from, so the
                // pass stops here; ready descriptors left over are served on the next pass.
                break; // the list may have changed
            }
        }
    }
    return true;
}

bool SessionManager::waitForClient(int timeoutMs) { return serveUntil(&State::registered, timeoutMs); }

bool SessionManager::saveForShutdown(int timeoutMs)
{
    if (!s_->client)
        return false;
    // Cleared first so a save that finished earlier cannot satisfy this wait.
    s_->saved = false;
    // A save of both kinds at shutdown, with no interaction allowed and not in fast mode.
    SmsSaveYourself(s_->client, SmSaveBoth, True, SmInteractStyleNone, False);
    return serveUntil(&State::saved, timeoutMs);
}

bool SessionManager::die(int timeoutMs)
{
    if (!s_->client)
        return false;
    SmsDie(s_->client);
    return serveUntil(&State::closed, timeoutMs);
}

} // namespace kestrune::e2e
