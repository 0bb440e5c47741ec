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
    if (words.contains(QLatin1String("%1")))
        words = words.arg(scene);
    return words;
}

QString OnAirGuard::question(const OnAirRule& rule, int camera, int scene) const {
    return tr("%1 is ON AIR: %2?").arg(cameraWords(camera), doing(rule, scene));
}

Rejection OnAirGuard::remoteRefusal(const OnAirRule& rule, int camera, int scene) const {
    return Rejection{Rejection::OnAir,
                     QStringLiteral("camera %1 is on air: %2 is held; \"force\": true (OSC: a "
                                    "second argument 1) does it anyway")
                         .arg(camera)
                         .arg(doing(rule, scene))};
}

const OnAirRule* OnAirGuard::guarding(const OnAirRule* rule, int camera, Origin origin) const {
    if (!rule || rule->when == OnAirWhen::Never || mode() == GuardMode::Off)
        return nullptr;
    // Only what the panel sends is guarded; a fade is the safe way and passes with every
    // change it makes.
    if (origin != Origin::Operator && origin != Origin::Remote)
        return nullptr;
    if (s_.fades.applying())
        return nullptr;
    return s_.tally.onAir(camera) ? rule : nullptr;
}

SetResult OnAirGuard::refusesChange(EntryRef parameter, int camera, int before, int after,
                                    Origin origin) const {
    const OnAirRule* rule = OnAirRuleOf(parameter);
    if (origin != Origin::Remote || forced_ || !rule || !rule->holds(before, after))
        return std::nullopt;
    if (!guarding(rule, camera, origin))
        return std::nullopt;
    return remoteRefusal(*rule, camera, 0);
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

SetResult OnAirGuard::decide(const OnAirRule& rule, int camera, Origin origin, int scene) {
    if (!guarding(&rule, camera, origin))
        return std::nullopt;
    if (origin == Origin::Remote)
        return forced_ ? std::nullopt : SetResult(remoteRefusal(rule, camera, scene));
    const bool overridden = overrideKey_ && overrideKey_();
    if (mode() == GuardMode::Block && !overridden) {
        const QString text = tr("%1 is ON AIR: did not %2. Hold Shift and do it again to "
                                "override.")
                                 .arg(cameraWords(camera), doing(rule, scene));
        emit held(text);
        return Rejection{Rejection::OnAir, text};
    }
    if (mode() == GuardMode::Ask &&
        s_.prompter().MsgBox(question(rule, camera, scene), Prompter::Question, tr("On air")) !=
            Prompter::Ok)
        return Rejection{Rejection::OnAir, question(rule, camera, scene)};
    return std::nullopt;
}

}  // namespace orvex
