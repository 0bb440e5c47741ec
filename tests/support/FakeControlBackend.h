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
        params = {
            {"paint.red_gain", ParameterKind::Number, 0, 255, {}, 0, true, true, "Red gain"},
            {"master.black", ParameterKind::Number, -99, 99, {}, 0, true, true, "Master black"},
            {"white_balance.mode",
             ParameterKind::Choice,
             0,
             0,
             {{"preset", 0}, {"memory", 1}, {"auto", 2}},
             0,
             true,
             true,
             "White balance mode"},
            {"shutter.mode",
             ParameterKind::Choice,
             0,
             0,
             {{"off", 0}, {"preset", 1}, {"lock", 3}, {"aes", 5}, {"ext", 7}},
             0,
             true,
             true,
             "Shutter mode"},
            {"lens.close_adjust",
             ParameterKind::OnOff,
             0,
             1,
             {},
             0,
             false,
             true,
             "Close limit adjust"},
            {"id.title", ParameterKind::Text, 0, 0, {}, 16, false, true, "Title text"},
            {"lens.iris_gate", ParameterKind::Number, 0, 15, {}, 0, false, false, "Iris gate"},
        };
        for (int c = 0; c < api::kCameraCount; ++c)
            for (const auto& p : params)
                table[c][p.name] =
                    p.kind == ParameterKind::Text ? api::Value(QString()) : api::Value(0);
    }

    QList<api::ParameterInfo> catalogue() const override { return params; }
    int currentCamera() const override { return current; }
    QMap<QString, api::Value> get(int camera, const QStringList& names) const override {
        QMap<QString, api::Value> out;
        for (const QString& n : names)
            out.insert(n, table.value(camera).value(n));
        return out;
    }
    QMap<QString, api::ParameterState> states(int camera, const QStringList& names) const override {
        QMap<QString, api::ParameterState> out;
        for (const QString& n : names)
            out.insert(n, confirmation.value(camera).value(n));
        return out;
    }
    QMap<QString, api::Failure> set(int camera, const QMap<QString, api::Value>& values,
                                    bool force = false) override {
        lastSetForced = force;
        QMap<QString, api::Failure> failed;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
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
    api::Outcome run(const api::OperationRequest& r) override {
        runs.append(r);
        if (r.operation == api::Operation::CameraSelect)
            current = r.camera;
        return runFailure;
    }
    api::LinkState linkState() const override { return link; }
    api::Tally tally(int camera) const override {
        return tallies.value(camera, api::Tally::NotSetUp);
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
        table[camera][name] = v;
        emit changed(camera, name, v, origin);
    }

    struct Set {
        int camera;
        QString name;
        api::Value value;
    };
    QList<api::ParameterInfo> params;
    QMap<int, QMap<QString, api::Value>> table;
    QList<Set> sets;
    QMap<int, QMap<QString, api::ParameterState>> confirmation;
    QList<api::OperationRequest> runs;
    QMap<QString, api::Failure> failing;
    api::Outcome runFailure;
    bool lastSetForced = false;
    QMap<int, api::Tally> tallies;
    api::LinkState link{true, 0, {}, {}, {}};
    int current = 1;
};

}  // namespace orvex::test
