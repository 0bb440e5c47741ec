/*
 * Serves the control API from memory: the constructor fills a list of parameters and a value table
 * per camera, and the overrides answer from those and from public members a test prepares. A value
 * that set() accepts goes into the table, is logged and is announced by a signal, so a later get()
 * returns it. Calls to run() are logged and answered with the prepared outcome. setLink(),
 * setState() and change() play the panel's side: they store first and emit second, so a directly
 * connected slot that queries the backend sees the new state.
 */
#pragma once

#include <QList>
#include <QMap>

#include "api/ControlBackend.h"

namespace orvex::test {

// The control API's backend with a small catalogue of every kind: a table per camera, a log of
// what was set and run, failures on request, a link state to set.
class FakeControlBackend : public api::ControlBackend {
public:
    FakeControlBackend() {
        using api::ParameterKind;
        const auto number = [](const char* name, int low, int high, bool scene, bool available,
                                 const char* description) {
            api::ParameterInfo p;
            p.name = QLatin1String(name);
            p.kind = ParameterKind::Number;
            // Both lower bounds get the same number, as do both upper ones; a test that needs them
            // to differ must edit params.
            p.minimum = p.lowest = low;
            p.maximum = p.highest = high;
            p.scene = scene;
            p.available = available;
            p.description = QLatin1String(description);
            return p;
        };
        const auto choice = [](const char* name, QList<api::ChoiceMember> members,
                               const char* description) {
            api::ParameterInfo p;
            p.name = QLatin1String(name);
            p.kind = ParameterKind::Choice;
            p.members = members;
            p.scene = true;
            p.description = QLatin1String(description);
            return p;
        };
        api::ParameterInfo onOff;
        onOff.name = QStringLiteral("lens.close_adjust");
        onOff.kind = ParameterKind::OnOff;
        onOff.maximum = onOff.highest = 1;
        onOff.description = QStringLiteral("Close limit adjust");
        api::ParameterInfo text;
        text.name = QStringLiteral("id.title");
        text.kind = ParameterKind::Text;
        text.maxLength = 16;
        text.description = QStringLiteral("Title text");
        // The shutter numbers have gaps, so a member's number is not its index: "aes" is at index
        // 3 but carries 5. lens.iris_gate is built as unavailable, so naming it in set() triggers
        // the refusal there.
        params = {
            number("paint.red_gain", 0, 255, true, true, "Red gain"),
            number("master.black", -99, 99, true, true, "Master black"),
            choice("white_balance.mode", {{"preset", 0, "PRESET"}, {"memory", 1, "MEMORY"}, {"auto", 2, "AUTO"}},
                   "White balance mode"),
            choice("shutter.mode",
                   {{"off", 0, "OFF"},
                    {"preset", 1, "PRESET"},
                    {"lock", 3, "LOCK"},
                    {"aes", 5, "AES"},
                    {"ext", 7, "EXT"}},
                   "Shutter mode"),
            onOff,
            text,
            number("lens.iris_gate", 0, 15, false, false, "Iris gate"),
        };
        // Rows start at camera 0, although info() lists cameras from 1. The type stored must suit
        // the kind, because displayText() tells numbers from text by the type held.
        for (int c = 0; c < api::kCameraCount; ++c)
            for (const auto& p : params)
                table[c][p.name] =
                    p.kind == ParameterKind::Text ? api::Value(QString()) : api::Value(0);
    }

    QList<api::ParameterInfo> catalogue() const override { return params; }
    int currentCamera() const override { return current; }
    QMap<QString, api::Value> get(int camera, const QStringList& names) const override {
        QMap<QString, api::Value> out;
        // An unknown camera or name still gets an entry, with a default-constructed value, so the
        // result has a key for each name asked for.
        for (const QString& n : names)
            out.insert(n, table.value(camera).value(n));
        return out;
    }
    QMap<QString, api::ParameterState> states(int camera, const QStringList& names) const override {
        QMap<QString, api::ParameterState> out;
        // Without an entry in confirmation the name reads as a default-constructed ParameterState.
        for (const QString& n : names)
            out.insert(n, confirmation.value(camera).value(n));
        return out;
    }
    QMap<QString, api::Failure> set(int camera, const QMap<QString, api::Value>& values,
                                    bool force = false) override {
        // Recorded before the checks, so it is updated by a refused set too; force has no other
        // effect here.
        lastSetForced = force;
        QMap<QString, api::Failure> failed;
        // As the panel does: a parameter that is not taken now is refused, the set whole.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            for (const auto& p : params)
                if (p.name == it.key() && !p.available)
                    failed.insert(it.key(), {api::ErrorCode::NotAvailable,
                                             it.key() + QStringLiteral(" is not taken now")});
        // Leaving before the second loop keeps the set whole: with paint.red_gain = 10 and
        // lens.iris_gate = 3, only the gate is reported, yet red gain stays unchanged and nothing
        // is logged or emitted.
        if (!failed.isEmpty())
            return failed;
        // QMap iterates by key, so the log and the signals follow name order: master.black comes
        // before paint.red_gain.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Unlike the refusal above, a scripted failure skips just its own parameter; the
            // others in the same call are still applied.
            if (failing.contains(it.key())) {
                failed.insert(it.key(), failing.value(it.key()));
                continue;
            }
            table[camera][it.key()] = it.value();
            sets.append({camera, it.key(), it.value()});
            emit changed(camera, it.key(), it.value(), api::Origin::Remote);
        }
        return failed;
    }
    api::Outcome run(const api::OperationRequest& r, QJsonObject* result = nullptr) override {
        runs.append(r);
        // The selection takes effect even when runFailure holds a failure, and no signal is
        // emitted for it.
        if (r.operation == api::Operation::CameraSelect)
            current = r.camera;
        if (result)
            *result = runResult;
        return runFailure;
    }
    api::LinkState linkState() const override { return link; }
    api::PanelInfo info() const override {
        api::PanelInfo i;
        i.version = QStringLiteral("0.0-test");
        i.controlMode = QStringLiteral("multi_camera");
        i.system = QStringLiteral("NTSC");
        // The number is padded to two digits, so camera 1 is named "C01".
        for (int c = 1; c < api::kCameraCount; ++c)
            i.cameras.append({c, QStringLiteral("C%1").arg(c, 2, 10, QLatin1Char('0'))});
        i.currentCamera = current;
        return i;
    }
    // Numbers as "<n> u", everything else as it is.
    QString displayText(int, const QString&, const api::Value& v) const override {
        // An int of 12 gives "12 u". Any other value must hold a QString, or std::get throws.
        if (const int* n = std::get_if<int>(&v))
            return QStringLiteral("%1 u").arg(*n);
        return std::get<QString>(v);
    }
    api::Tally tally(int camera) const override {
        return tallies.value(camera, api::Tally::None);
    }

    void setLink(const api::LinkState& s) {
        link = s;
        emit linkStateChanged(s);
    }
    void setState(int camera, const QString& name, const api::ParameterState& s) {
        confirmation[camera][name] = s;
        emit stateChanged(camera, name, s);
    }
    // A change as another part of the panel makes it.
    void change(int camera, const QString& name, const api::Value& v, api::Origin origin) {
        // Skips the availability and failure checks of set() and leaves sets alone, so that log
        // holds just what came through the API.
        table[camera][name] = v;
        emit changed(camera, name, v, origin);
    }

    struct Set {
        int camera;
        QString name;
        api::Value value;
    };
    // Parameters added after construction get no table entry until a value is set or changed.
    QList<api::ParameterInfo> params;
    QMap<int, QMap<QString, api::Value>> table;
    QList<Set> sets;
    QMap<int, QMap<QString, api::ParameterState>> confirmation;
    QList<api::OperationRequest> runs;
    // Keyed by name alone, so a failure applies to whichever camera is addressed and lasts until
    // the test removes it.
    QMap<QString, api::Failure> failing;
    api::Outcome runFailure;
    QJsonObject runResult;
    bool lastSetForced = false;
    QMap<int, api::Tally> tallies;
    api::LinkState link{true, 0, {}, {}, {}, {}, {}};
    int current = 1;
};

}  // namespace orvex::test
