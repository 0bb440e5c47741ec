#pragma once

// What the simulated camera holds, set beside what the panel says it confirmed: a parameter
// marked confirmed must be what the camera holds.

#include <QRandomGenerator>
#include <QStringList>
#include <QTest>
#include <functional>

#include "app/Session.h"
#include "model/CarriedFields.h"
#include "model/ParameterCatalogue.h"
#include "model/RegisterWrites.h"
#include "support/CamSimState.h"

namespace orvex::test {

// "paint.red_gain: panel 12, camera 8" for every confirmed parameter of camera cam that the
// simulator's camera does not hold.
inline QStringList confirmedButNotHeld(const Session& s, int cam, const CamSimState::Camera& c) {
    QStringList wrong;
    const int iris = s.table.work(Scene::IrisMode, cam);
    for (auto it = c.registers.begin(); it != c.registers.end(); ++it) {
        RegisterAnswer held;
        held.group = AnswerGroup(static_cast<quint8>(it.key() >> 8));
        held.address = static_cast<quint8>(it.key() & 0xFF);
        held.data = it.value();
        for (const CarriedField& f : FieldsOfAnswer(held, iris)) {
            if (s.confirmed.state(f.entry, cam).state != Confirmation::Confirmed)
                continue;
            const int panel = EntryValue(s.table, cam, f.entry);
            if (panel != f.value)
                wrong << QStringLiteral("%1: panel %2, camera %3")
                             .arg(QLatin1String(ParameterOf(f.entry).name))
                             .arg(panel)
                             .arg(f.value);
        }
    }
    return wrong;
}

// Six paint adjustments every 100 ms for six seconds, the line held up from the first to the
// fourth second (stop() and resume()), then a quick stream of twenty more.
inline void paintAcrossAStop(Session& s, int seed, const std::function<bool()>& stop,
                             const std::function<bool()>& resume) {
    const EntryRef painted[] = {Scene::RedGain,   Scene::BlueGain,    Scene::RedBlack,
                                Scene::BlueBlack, Scene::MasterBlack, Cam::HPhase};
    QRandomGenerator dice(static_cast<quint32>(seed));
    for (int i = 0; i < 60; ++i) {
        if (i == 10)
            QVERIFY(stop());
        if (i == 40)
            QVERIFY(resume());
        s.parameters.set(painted[i % 6], dice.bounded(-100, 100), Origin::Operator);
        QTest::qWait(i < 40 ? 100 : 20);
    }
}

}  // namespace orvex::test
