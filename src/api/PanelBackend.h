#pragma once

#include <QHash>
#include <QTimer>

#include "api/ControlBackend.h"
#include "api/OperationWatch.h"
#include "app/ParameterService.h"
#include "link/Link.h"
#include "model/DataFile.h"

namespace orvex {
class Session;
}

namespace orvex::api {

// The catalogue as the API serves it, from the panel's parameter catalogue, with the full
// ranges; here available means in every control mode. PanelBackend gives the limits and
// availability in force.
QList<ParameterInfo> PanelCatalogue();
// "plain", "plus_one", "db", "lock_scan".
QString FormName(ValueForm form);

// A file load's refused values for its result: {"refused": {"count": n, "values": [{"key",
// "camera", "scene", "value"}, ...], "message": the window's text}}; the first 100 values.
QJsonObject RefusedJson(const QList<RefusedValue>& refused, const QString& note);

// The control API's view of the running panel: parameters through the session's parameter
// service (the same checks, table, edit mark and frame as a window's change), operations
// through the same actions as the windows' buttons and menus, without any box.
class PanelBackend : public ControlBackend {
    Q_OBJECT
public:
    explicit PanelBackend(Session& session, QObject* parent = nullptr);

    QList<ParameterInfo> catalogue() const override;
    int currentCamera() const override;
    QMap<QString, Value> get(int camera, const QStringList& names) const override;
    QMap<QString, ParameterState> states(int camera, const QStringList& names) const override;
    QMap<QString, Failure> set(int camera, const QMap<QString, Value>& values,
                               bool force = false) override;
    Outcome run(const OperationRequest& request, QJsonObject* result = nullptr) override;
    std::variant<int, Failure> fadeToScene(int camera, int scene, double seconds,
                                           bool force = false) override;
    std::variant<QList<CopyTarget>, Failure> copy(const CopyRequest& request) override;
    LinkState linkState() const override;
    PanelInfo info() const override;
    QString displayText(int camera, const QString& name, const Value& value) const override;
    Tally tally(int camera) const override;

signals:
    // A remote scene recall or clear made the working set its scene again: the main window
    // should show the chosen scene.
    void workingSetReplaced();
    // A remote operation replaced more than that (another camera, a loaded file): every window
    // should be refreshed from the table and announce every parameter once, with origin. While
    // nothing is connected, the backend announces them itself.
    void tableReplaced(orvex::Origin origin);

private:
    // The order in which a set's values are accepted one by one, or the failures.
    QList<std::pair<EntryRef, Value>> orderOfSetting(
        const QList<std::pair<EntryRef, Value>>& wanted, QMap<QString, Failure>* failed);
    void tableWasReplaced(orvex::Origin origin);
    void onExchange(const LinkExchange& step);
    void noteLinkState();
    Outcome cancelBlocks(const OperationRequest& r, QJsonObject* result);
    void noteCatalogue();
    // A fade's progress as a push; the scene or source is remembered while it runs.
    void noteFade(int fade, int camera, int percent, const QString& state);
    bool multiCamera() const;

    Session& s_;
    // What never changes in a run: names, kinds, members, skipped values, display forms.
    QList<ParameterInfo> catalogue_;
    QList<ParameterInfo> publishedCatalogue_;
    // Limits and availability are looked at again once the changes of a turn are in.
    QTimer catalogueTimer_;
    LinkState published_;
    QDateTime lastTimeout_;
    QString lastTimeoutText_;
    // Link-state pushes are gathered: a burst of queued frames is one push.
    QTimer tallyTimer_;
    QTimer linkTimer_;
    OperationWatch watch_{s_};
    QHash<int, FadeNote> fades_;  // running fades: their scene or source, how far
};

}  // namespace orvex::api
