/*
 * Decides whether a change or operation on an on-air camera goes ahead: nullopt means yes, a
 * Rejection means no. The permit methods look up the rule for the request, guarding() drops it
 * when mode, origin, a fade's own step or the tally rules it out, and decide() then refuses, asks
 * or lets it through. refusesChange() stops short of decide(), so it opens no box and emits
 * nothing. The forced flag and the override hint are shared state that the header's scope objects
 * set around a call and put back afterwards.
 */
#include "app/OnAirGuard.h"

#include "app/Session.h"

namespace orvex {

OnAirGuard::OnAirGuard(Session& session, QObject* parent) : QObject(parent), s_(session) {}

GuardMode OnAirGuard::mode() const {
    const TallyConfig& tally = s_.preferences().tally;
    return tally.enabled ? tally.guard : GuardMode::Off;
}

QString OnAirGuard::cameraWords(int camera) const {
    return s_.rules().cameraSelection ? tr("Camera %1").arg(camera) : tr("The camera");
}

QString OnAirGuard::doing(const OnAirRule& rule, int scene) const {
    QString words = QString::fromUtf8(rule.doing);
    // Only some rules name a scene; calling arg() on words without a place marker would make Qt
    // print a warning.
    if (words.contains(QLatin1String("%1")))
        words = words.arg(scene);
    return words;
}

QString OnAirGuard::question(const OnAirRule& rule, int camera, int scene) const {
    return question(doing(rule, scene), camera);
}

QString OnAirGuard::question(const QString& doing, int camera) const {
    return tr("%1 is ON AIR: %2?").arg(cameraWords(camera), doing);
}

Rejection OnAirGuard::remoteRefusal(const QString& doing, int camera) const {
    return Rejection{Rejection::OnAir,
                     QStringLiteral("camera %1 is on air: %2 is held; \"force\": true (OSC: a "
                                    "second argument 1) does it anyway")
                         .arg(camera)
                         .arg(doing)};
}

// Tests the cheap conditions first and the tally last. It ignores forced_, which callers handle
// for remote requests.
const OnAirRule* OnAirGuard::guarding(const OnAirRule* rule, int camera, Origin origin) const {
    if (!rule || rule->when == OnAirWhen::Never || rule->when == OnAirWhen::Switches ||
        mode() == GuardMode::Off)
        return nullptr;
    // Only what the panel sends is guarded; a fade was judged as a whole before it started and
    // passes with every change it makes.
    if (origin != Origin::Operator && origin != Origin::Remote)
        return nullptr;
    if (s_.fades.applying())
        return nullptr;
    return s_.tally.onAir(camera) ? rule : nullptr;
}

SetResult OnAirGuard::refusesChange(EntryRef parameter, int camera, int before, int after,
                                    Origin origin) const {
    const OnAirRule* rule = OnAirRuleOf(parameter);
    // Only a remote request can be refused here; an operator's change returns nullopt even where
    // permitChange() would ask or hold it.
    if (origin != Origin::Remote || forced_ || !rule || !rule->holds(before, after))
        return std::nullopt;
    if (!guarding(rule, camera, origin))
        return std::nullopt;
    return remoteRefusal(doing(*rule, 0), camera);
}

SetResult OnAirGuard::permitChange(EntryRef parameter, int camera, int before, int after,
                                   Origin origin) {
    const OnAirRule* rule = OnAirRuleOf(parameter);
    if (!rule || !rule->holds(before, after))
        return std::nullopt;
    return decide(*rule, camera, origin, 0);
}

SetResult OnAirGuard::permit(OnAirAction action, Origin origin, int scene) {
    const OnAirRule* rule = OnAirRuleOf(action);
    return rule ? decide(*rule, s_.currentCamera, origin, scene) : std::nullopt;
}

SetResult OnAirGuard::permitFade(const FadePlan& plan) {
    const OnAirRule* fade = OnAirRuleOf(OnAirAction::SceneFade);
    QStringList changes;
    for (const FadeTarget& t : plan.targets) {
        if (ParameterOf(t.parameter).kind == ParameterKind::Number)
            continue;  // moved over time: painting
        const OnAirRule* rule = OnAirRuleOf(t.parameter);
        const ParameterValue now = s_.parameters.value(t.parameter, plan.camera);
        const int* before = std::get_if<int>(&now);
        // A value that is not an int leaves before null and is passed over. Since guarding() is
        // part of the test, the list stays empty when the guard is off or the camera is not on
        // air.
        if (rule && before && rule->holds(*before, t.value) &&
            guarding(rule, plan.camera, plan.origin))
            changes << doing(*rule, plan.scene);
    }
    if (!fade || changes.isEmpty())
        return std::nullopt;
    const QString what = plan.scene > 0 ? tr("fade to scene %1").arg(plan.scene)
                                        : tr("match camera %1 to camera %2")
                                              .arg(plan.camera)
                                              .arg(plan.sourceCamera);
    // Joins the changes as a sentence: three become "a, b and c", a single one stands alone.
    const QString last = changes.takeLast();
    const QString all =
        changes.isEmpty() ? last : tr("%1 and %2").arg(changes.join(QLatin1String(", ")), last);
    // Goes straight to the wording overload because guarding() has already passed for each listed
    // change. The two-argument arg() fills both places in one pass, so a marker inside the
    // inserted words is left alone.
    return decide(QString::fromUtf8(fade->doing).arg(what, all), plan.camera, plan.origin);
}

SetResult OnAirGuard::decide(const OnAirRule& rule, int camera, Origin origin, int scene) {
    if (!guarding(&rule, camera, origin))
        return std::nullopt;
    return decide(doing(rule, scene), camera, origin);
}

SetResult OnAirGuard::decide(const QString& doing, int camera, Origin origin) {
    if (origin == Origin::Remote)
        return forced_ ? std::nullopt : SetResult(remoteRefusal(doing, camera));
    // A hint set by ShiftIsItsKey switches the key off as an override. The middle test is needed
    // because calling an empty std::function throws.
    const bool overridden = howToOverride_.isEmpty() && overrideKey_ && overrideKey_();
    if (mode() == GuardMode::Block && !overridden) {
        const QString how = howToOverride_.isEmpty()
                                ? tr("Hold Shift and do it again to override.")
                                : howToOverride_;
        const QString text =
            tr("%1 is ON AIR: did not %2. %3").arg(cameraWords(camera), doing, how);
        emit held(text);
        return Rejection{Rejection::OnAir, text};
    }
    // The override key has no effect in this mode: the box still opens, and any answer but Ok
    // refuses, with the question itself as the reason.
    if (mode() == GuardMode::Ask &&
        s_.prompter().MsgBox(question(doing, camera), Prompter::Question, tr("On air")) !=
            Prompter::Ok)
        return Rejection{Rejection::OnAir, question(doing, camera)};
    return std::nullopt;
}

}  // namespace orvex
