/*
 * Copies groups of settings between cameras, working from the values in the session's table
 * without asking the cameras. CheckMatch turns down a request that cannot be met, MatchDifferences
 * lists the entries that differ for one target, and MatchCameras makes one fade plan of each
 * target's list. The entry arrays decide what belongs to a group, but an entry takes part in a
 * copy only if kFieldRows has a row for it too.
 */
#include "app/CameraMatch.h"

#include "app/FadeEngine.h"
#include "app/Session.h"
#include "model/ParameterText.h"
#include "model/RegisterWrites.h"

namespace orvex {

namespace {

// The order inside these arrays has no effect on a copy: MatchDifferences walks kFieldRows and
// only asks whether an entry is in a chosen group.
constexpr EntryRef kPaint[] = {Scene::RedGain, Scene::BlueGain, Scene::RedBlack, Scene::BlueBlack};
constexpr EntryRef kMaster[] = {Scene::MasterGain, Scene::MasterBlack};
constexpr EntryRef kDetail[] = {Scene::DtlSw};
constexpr EntryRef kGamma[] = {Cam::GammaSw, Cam::KneeSw, Cam::WhiteClipSw};
constexpr EntryRef kShutter[] = {Scene::ShutterMode, Cam::PresetShutter, Cam::TriggerShutter,
                                 Cam::VarShutter};
constexpr EntryRef kIris[] = {Scene::IrisMode, Scene::IrisLevel};
constexpr EntryRef kGain[] = {Scene::GainSw, Scene::AgcSw, Scene::MaxGain, Scene::HighGain,
                              Scene::AgcLimit};

// Taking the array by reference lets N supply the count. The row keeps just the pointer, so the
// array has to outlive it, as the constexpr arrays above do.
template <std::size_t N>
MatchGroupRow row(MatchGroup g, const char* name, const char* label, const EntryRef (&e)[N]) {
    return {g, name, label, e, static_cast<int>(N)};
}

bool inGroups(EntryRef e, const QList<MatchGroup>& groups) {
    for (const MatchGroupRow& g : MatchGroups()) {
        if (!groups.contains(g.group))
            continue;
        for (int i = 0; i < g.count; ++i) {
            if (g.entries[i] == e)
                return true;
        }
    }
    return false;
}

Rejection refusal(Rejection::Reason reason, const QString& message) {
    return Rejection{reason, message};
}

}  // namespace

const QList<MatchGroupRow>& MatchGroups() {
    static const QList<MatchGroupRow> rows = {
        row(MatchGroup::Paint, "paint", "Paint (gains and blacks)", kPaint),
        row(MatchGroup::Master, "master", "Master gain and black", kMaster),
        row(MatchGroup::Detail, "detail", "Detail", kDetail),
        row(MatchGroup::Gamma, "gamma", "Gamma, knee, white clip", kGamma),
        row(MatchGroup::Shutter, "shutter", "Shutter", kShutter),
        row(MatchGroup::Iris, "iris", "Iris", kIris),
        row(MatchGroup::Gain, "gain", "Gain and AGC", kGain),
    };
    return rows;
}

// The name must match exactly, upper and lower case included. The pointer stays valid because the
// list behind it is static.
const MatchGroupRow* FindMatchGroup(const QString& name) {
    for (const MatchGroupRow& g : MatchGroups()) {
        if (name == QLatin1String(g.name))
            return &g;
    }
    return nullptr;
}

QStringList MatchGroupNames() {
    QStringList out;
    for (const MatchGroupRow& g : MatchGroups())
        out << QLatin1String(g.name);
    return out;
}

std::optional<Rejection> CheckMatch(const Session& s, int source, const QList<int>& targets,
                                    const QList<MatchGroup>& groups) {
    if (!s.rules().cameraSelection)
        return refusal(Rejection::NotAvailable,
                       QStringLiteral("matching cameras needs the multi-camera mode"));
    // Index 0 is a slot of the table, and MatchDifferences accepts it, but it cannot be matched
    // here as source or target.
    auto isCamera = [](int c) { return c >= 1 && c < kCameras; };
    if (!isCamera(source))
        return refusal(Rejection::OutOfRange, QStringLiteral("the source camera is 1 to 8"));
    if (targets.isEmpty())
        return refusal(Rejection::OutOfRange, QStringLiteral("no camera to copy to"));
    for (int t : targets) {
        if (!isCamera(t))
            return refusal(Rejection::OutOfRange,
                           QStringLiteral("camera %1: the cameras are 1 to 8").arg(t));
        if (t == source)
            return refusal(Rejection::OutOfRange,
                           QStringLiteral("camera %1 is the source; it cannot be a target").arg(t));
    }
    if (groups.isEmpty())
        return refusal(Rejection::OutOfRange, QStringLiteral("no group of settings to copy"));
    return std::nullopt;
}

QList<MatchDifference> MatchDifferences(const Session& s, int source, int target,
                                        const QList<MatchGroup>& groups) {
    QList<MatchDifference> out;
    if (source < 0 || source >= kCameras || target < 0 || target >= kCameras)
        return out;
    // An entry can turn up in more than one row of kFieldRows; the first row places it in the list
    // and later ones are skipped, so it is listed once.
    bool seen[kSceneEntries + kCamEntries] = {};
    // The register map's order is the order a recall and a block write send the settings in.
    for (const FieldRow& f : kFieldRows) {
        if (f.entry.isText() || !inGroups(f.entry, groups))
            continue;
        // Scene entries take the slots from 0 and the others follow them, so index 2 of each kind
        // gives slot 2 and slot kSceneEntries + 2. Text entries have no slot, which is why they
        // must be skipped before this.
        const int slot =
            f.entry.kind == EntryRef::SceneEntry ? f.entry.index : kSceneEntries + f.entry.index;
        if (seen[slot])
            continue;
        seen[slot] = true;
        const int now = EntryValue(s.table, target, f.entry);
        const int copied = EntryValue(s.table, source, f.entry);
        if (now == copied)
            continue;
        const TvSystem system = s.settings.system;
        out.append({f.entry, now, copied, ParameterLabel(f.entry), ValueText(f.entry, now, system),
                    ValueText(f.entry, copied, system)});
    }
    return out;
}

QList<MatchOutcome> MatchCameras(Session& s, int source, const QList<int>& targets,
                                 const QList<MatchGroup>& groups, int durationMs, Origin origin) {
    QList<MatchOutcome> out;
    // A value here is a refusal, and the caller gets an empty list. A target that merely has no
    // differences still gets an outcome, with fade 0 and nothing sent.
    if (CheckMatch(s, source, targets, groups))
        return out;
    for (int target : targets) {
        MatchOutcome o;
        o.camera = target;
        o.sent = MatchDifferences(s, source, target, groups);
        if (!o.sent.isEmpty()) {
            FadePlan plan;
            plan.camera = target;
            for (const MatchDifference& d : o.sent)
                plan.targets.append({d.entry, d.copied});
            plan.durationMs = durationMs;
            plan.origin = origin;
            plan.sourceCamera = source;
            // Held on air (a switch it sets at once would be on its own): nothing is sent to
            // this target, and each difference says why.
            if (const SetResult held = s.onAir.permitFade(plan)) {
                // The refusals are built from the sent list, so it can be cleared only after this
                // loop. The other targets still get their turn.
                for (const MatchDifference& d : o.sent)
                    o.refused.append({d.entry, *held});
                o.sent.clear();
                out.append(o);
                continue;
            }
            o.fade = s.fades.start(plan);
            // Fetched before the next target's start(), so that these refusals are filed under the
            // right camera.
            o.refused = s.fades.lastRefused();
            for (const auto& r : o.refused) {
                // Leaves each difference in one list only: of four differing paint entries with
                // one refused, three stay in sent and one is in refused.
                o.sent.erase(
                    std::remove_if(o.sent.begin(), o.sent.end(),
                                   [&](const MatchDifference& d) { return d.entry == r.first; }),
                    o.sent.end());
            }
        }
        out.append(o);
    }
    return out;
}

}  // namespace orvex
