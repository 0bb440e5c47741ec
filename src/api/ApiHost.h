#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

#include "api/AccessTokens.h"
#include "api/DnsSdAnnouncer.h"
#include "api/OscServer.h"
#include "api/PageServer.h"
#include "api/PanelBackend.h"
#include "api/WebSocketServer.h"
#include "app/Preferences.h"

namespace orvex {
class Session;
}

namespace orvex::api {

// Owns the control API of one run: the backend over the session, the tokens and the two
// servers, started, stopped and moved as the session's preferences say.
class ApiHost : public QObject {
    Q_OBJECT
public:
    // tokenFile: where the tokens are kept (tests point it at a scratch directory).
    explicit ApiHost(Session& session, QString tokenFile = AccessTokens::defaultPath(),
                     QObject* parent = nullptr);
    ~ApiHost() override;

    // Brings the servers in line with prefs. Returns the problems, one line each (a port that
    // is taken, tokens that could not be kept); the panel runs on without that server.
    QStringList apply(const Preferences& prefs);
    // The session's preferences from now on, at once and whenever they change; problems go
    // to onProblem.
    void follow();
    std::function<void(const QString&)> onProblem;

    // New tokens; the old ones stop working at once.
    bool renewTokens(QString* error = nullptr);

    PanelBackend& backend() { return backend_; }
    const AccessTokens& tokens() const { return tokens_; }
    // Null while the server is off.
    WebSocketServer* webSocket() const { return webSocket_.get(); }
    // The tablet page's front on the WebSocket port; null while the WebSocket server is off.
    PageServer* page() const { return page_.get(); }
    // Where a browser finds the page now (the first is the one to show); empty while off.
    QStringList pageAddresses() const;
    OscServer* osc() const { return osc_.get(); }
    // The DNS-SD announcement of the servers while other machines may reach them.
    const DnsSdAnnouncer& announcer() const { return announcer_; }

private:
    void announce();

    Session& s_;
    PanelBackend backend_;
    AccessTokens tokens_;
    std::unique_ptr<WebSocketServer> webSocket_;
    std::unique_ptr<PageServer> page_;  // hands connections to webSocket_: goes first
    QHostAddress pageAddress_;
    std::unique_ptr<OscServer> osc_;
    DnsSdAnnouncer announcer_;
    // What the running servers were started with.
    bool applied_ = false;
    Preferences running_;
};

}  // namespace orvex::api
