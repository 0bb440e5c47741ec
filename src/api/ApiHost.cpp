/*
 * Runs the panel's network servers according to the preferences and keeps them in step when these
 * change. Each apply compares the new preferences with the last applied ones, rebuilds just the
 * server whose settings differ, and returns the problems as sentences for the user. It then
 * announces the result on the network. The WebSocket side is a pair: the page server owns the
 * listening port and passes upgrades to the WebSocket server behind it, so the two are created and
 * dropped together.
 */
#include "api/ApiHost.h"

#include "api/ApiConfig.h"
#include "app/Session.h"
#include "app/Version.h"

namespace orvex::api {

namespace {

// Has to cover each preference that WebSocketOptionsFrom and TokensNeeded read; one left out could
// change without the running server noticing. The same goes for sameOsc and OscOptionsFrom. The
// interface and loopback settings stand in both, so changing either restarts both servers, while a
// new OSC port leaves WebSocket clients connected.
bool sameWebSocket(const Preferences& a, const Preferences& b) {
    return a.apiWebSocketEnabled == b.apiWebSocketEnabled &&
           a.apiAllInterfaces == b.apiAllInterfaces && a.apiWebSocketPort == b.apiWebSocketPort &&
           a.apiLoopbackTrusted == b.apiLoopbackTrusted;
}

bool sameOsc(const Preferences& a, const Preferences& b) {
    return a.apiOscEnabled == b.apiOscEnabled && a.apiAllInterfaces == b.apiAllInterfaces &&
           a.apiOscPort == b.apiOscPort && a.apiLoopbackTrusted == b.apiLoopbackTrusted &&
           a.apiOscAllowList == b.apiOscAllowList && a.apiOscReplyPort == b.apiOscReplyPort &&
           a.apiOscBulkOperations == b.apiOscBulkOperations;
}

}  // namespace

ApiHost::ApiHost(Session& session, QString tokenFile, QObject* parent)
    : QObject(parent), s_(session), backend_(session), tokens_(std::move(tokenFile)) {}

ApiHost::~ApiHost() = default;

QStringList ApiHost::apply(const Preferences& prefs) {
    QStringList problems;
    // Until the first apply, running_ holds nothing that was applied, so applied_ forces both
    // servers through their set-up.
    if (!applied_ || !sameWebSocket(prefs, running_)) {
        // The page server refers to *webSocket_, so it goes first. Both are gone before the new
        // pair listens, which frees the port if it stays the same.
        page_.reset();
        webSocket_.reset();
        if (prefs.apiWebSocketEnabled && !IsPort(prefs.apiWebSocketPort, true)) {
            problems << PortProblem("api/webSocketPort", prefs.apiWebSocketPort,
                                    QStringLiteral("the panel runs without the WebSocket server"));
        } else if (prefs.apiWebSocketEnabled) {
            WebSocketOptions options = WebSocketOptionsFrom(prefs);
            QString why;
            const bool tokensKept = PrepareTokens(prefs, tokens_, &why);
            if (!tokensKept) {
                // Without tokens only the trusted loopback may be served.
                problems << QStringLiteral(
                                "The API tokens could not be kept (%1); the WebSocket "
                                "server listens on this machine only.")
                                .arg(why);
                options.address = QHostAddress(QHostAddress::LocalHost);
                options.loopbackTrusted = true;
            }
            // Tokens loaded by an earlier apply stay in memory, so the server can get them even
            // when these preferences do not need any.
            webSocket_ = std::make_unique<WebSocketServer>(
                backend_, tokens_.isLoaded() ? &tokens_ : nullptr, options);
            // The page's front listens on the WebSocket port and hands the upgrades over.
            page_ = std::make_unique<PageServer>(*webSocket_);
            // Taken from the options rather than the preferences, so that pageAddresses reflects
            // the fallback to the loopback.
            pageAddress_ = options.address;
            if (!page_->listen(options.address, options.port, &why)) {
                problems << QStringLiteral(
                                "The WebSocket server could not listen on port %1 (%2); "
                                "the panel runs without it.")
                                .arg(options.port)
                                .arg(why);
                page_.reset();
                webSocket_.reset();
            }
        }
    }
    if (!applied_ || !sameOsc(prefs, running_)) {
        osc_.reset();
        if (prefs.apiOscEnabled && !IsPort(prefs.apiOscPort, true)) {
            problems << PortProblem("api/oscPort", prefs.apiOscPort,
                                    QStringLiteral("the panel runs without the OSC server"));
        } else if (prefs.apiOscEnabled) {
            // A bad reply port is reported but does not stop the server: OscOptionsFrom turns it
            // into 0.
            if (!IsPort(prefs.apiOscReplyPort, true))
                problems << PortProblem(
                    "api/oscReplyPort", prefs.apiOscReplyPort,
                    QStringLiteral("OSC answers go to the port each question came from"));
            const OscOptions options = OscOptionsFrom(prefs);
            osc_ = std::make_unique<OscServer>(backend_, options);
            QString why;
            if (!osc_->listen(&why)) {
                problems << QStringLiteral(
                                "The OSC server could not listen on port %1 (%2); the "
                                "panel runs without it.")
                                .arg(options.port)
                                .arg(why);
                osc_.reset();
            }
        }
    }
    // Stored even when a server failed to start, so applying the same preferences again does not
    // retry it; one of its settings has to change first.
    applied_ = true;
    running_ = prefs;
    announce();
    return problems;
}

// On the network only: a panel that listens on the loopback announces nothing. A hub browsing
// for OSC devices finds _osc._udp, a tablet or a script _http._tcp (the page, and the WebSocket
// API on the same port).
void ApiHost::announce() {
    QList<DnsSdService> services;
    if (running_.apiAllInterfaces) {
        const QString api = QStringLiteral("api=%1").arg(kApiVersion);
        const QString panel = QStringLiteral("panel=%1").arg(QString::fromLatin1(orvex::kVersion));
        if (page_ && page_->port())
            services.append({QStringLiteral("_http._tcp"), page_->port(),
                             {QStringLiteral("path=/"), api, panel, QStringLiteral("token=yes")}});
        if (osc_ && osc_->port())
            services.append({QStringLiteral("_osc._udp"), osc_->port(),
                             {QStringLiteral("prefix=/orvex"), api, panel}});
    }
    // An empty list is passed on too, so that services announced earlier do not outlast their
    // servers.
    announcer_.announce(services);
}

void ApiHost::follow() {
    // Problems found while applying reach the user through onProblem, which has to be set before
    // follow is called or those of the first apply are lost.
    const auto applyNow = [this] {
        const QStringList problems = apply(s_.preferences());
        if (onProblem) {
            for (const QString& p : problems)
                onProblem(p);
        }
    };
    connect(&s_, &Session::preferencesChanged, this, applyNow);
    applyNow();
}

QStringList ApiHost::pageAddresses() const {
    return page_ ? PageAddresses(pageAddress_, page_->port()) : QStringList();
}

// The servers keep running: the WebSocket server was given a pointer to this same tokens_ object,
// not a copy.
bool ApiHost::renewTokens(QString* error) {
    return tokens_.renew(error);
}

}  // namespace orvex::api
