/*
 * Queues the frames that ask for the camera's settings, and those that write them from the
 * parameter table in three sets. Small settings share a register, so a bits frame carries a mask
 * whose set bits are the ones it has no value for. Registers 20/05 and 28/01 are divided between
 * the senders this way, and their fields must not overlap. Everything is only queued on the link;
 * no function here reports an outcome.
 */
#include "link/Catalogue.h"

namespace orvex {

namespace {

// Guards the table lookups below: a number outside the range makes a sender return before it
// queues anything. Index 0 is accepted.
bool isCamera(int cam) {
    return cam >= 0 && cam < kCameras;
}

void requestEach(Link& link, const char* group, std::initializer_list<const char*> addresses) {
    for (const char* address : addresses)
        link.QueueReadFrame(QLatin1String(group), QLatin1String(address));
}

}  // namespace

// The addresses are the ones the three senders write under 20, 28 and 30, each asked for once even
// where two or three senders share it. A register added to a sender needs its place here too. The
// title text under 48 is not among them.
void RequestAllSettings(Link& link) {
    requestEach(link, "23", {"00", "01", "02", "04", "05", "07", "08", "11"});
    requestEach(link, "2B", {"00", "01", "04", "05", "06", "07", "08"});
    requestEach(link, "33",
                {"18", "1A", "21", "23", "2A", "2B", "2E", "33", "34", "38", "39", "3A", "3B", "3C",
                 "8F", "90", "91"});
}

void SendMainSettings(Link& link, const ParamTable& t, int cam) {
    if (!isCamera(cam))
        return;
    auto w = [&](Scene e) -> int { return t.work(e, cam); };
    link.QueueBitsFrame("20", "00", w(Scene::ColorTemp), 0, "FE");
    // The value starts at bit 5, where the mask has its zeros: 9F is 1001 1111, which leaves bits
    // 5 and 6 for it.
    link.QueueBitsFrame("20", "01", w(Scene::GainSw), 5, "9F");
    // Three fields in one value, two bits apart: iris mode 1, white balance 2 and AGC 1 give 1 + 8
    // + 16 = 25.
    link.QueueBitsFrame(
        "20", "04", w(Scene::IrisMode) + w(Scene::WhiteBal) * 4 + w(Scene::AgcSw) * 16, 0, "C0");
    // Bits 3-7 of 20/05 and bits 0-6 of 28/01 belong to the detail windows' sequences.
    link.QueueBitsFrame("20", "05", w(Scene::ShutterMode), 0, "F8");
    link.QueueBitsFrame("20", "07", w(Scene::DtlSw), 2, "F3");
    link.QueueBitsFrame("20", "08", w(Scene::BarSw) + w(Scene::Contrast) * 2, 0, "FC");
    link.QueueBitsFrame("28", "01", w(Scene::CamMode), 7, "7F");
    link.QueueBitsFrame("28", "06", w(Scene::HighGain), 0, "E0");
    link.QueueBitsFrame("28", "07", w(Scene::MaxGain), 0, "E0");
    link.QueueBitsFrame("28", "08", w(Scene::AgcLimit), 0, "E0");
    link.QueueWriteFrame("30", "18", w(Scene::RedGain), 0);
    link.QueueWriteFrame("30", "1A", w(Scene::BlueGain), 0);
    link.QueueWriteFrame("30", "21", w(Scene::RedBlack), 0);
    link.QueueWriteFrame("30", "23", w(Scene::BlueBlack), 0);
    link.QueueWriteFrame("30", "2A", w(Scene::MasterGain), 0);
    link.QueueWriteFrame("30", "2B", w(Scene::MasterBlack), 0);
    // The iris level goes to both its remote (2E) and its auto (39) register, so the camera has
    // it whichever iris mode it is in.
    link.QueueWriteFrame("30", "2E", w(Scene::IrisLevel), 0);
    link.QueueWriteFrame("30", "39", w(Scene::IrisLevel), 0);
}

void SendSub1Settings(Link& link, const ParamTable& t, int cam) {
    if (!isCamera(cam))
        return;
    auto c = [&](Cam e) -> int { return t.at(e, cam); };
    // The mask 07 is the counterpart of the F8 used for the shutter mode. Preset 3 and trigger 2
    // give 24 + 128 = 152; a preset above 7 would spill into the trigger's bits.
    link.QueueBitsFrame("20", "05", c(Cam::PresetShutter) * 8 + c(Cam::TriggerShutter) * 64, 0,
                        "07");
    // With a mask of 00 no bit is left out, so all five settings have to travel in this one frame.
    link.QueueBitsFrame("28", "00",
                        c(Cam::IdMode) + c(Cam::TitleMode) * 4 + c(Cam::OpenAdjust) * 16 +
                            c(Cam::CloseAdjust) * 32 + c(Cam::IrisGateMode) * 64,
                        0, "00");
    // Uses bits 0, 5 and 6; bit 7 is the camera mode's, and bits 2 and 4 are filled by
    // SendSub2Settings.
    link.QueueBitsFrame("28", "01", c(Cam::LensType) + c(Cam::IrisGateSize) * 32, 0, "9E");
    link.QueueBitsFrame("28", "04", c(Cam::IrisGateH), 0, "F0");
    link.QueueBitsFrame("28", "05", c(Cam::IrisGateV), 0, "F0");
    // The value is the last argument here, with 0 before it, the reverse of the writes that
    // follow.
    link.QueueWriteFrame("30", "38", 0, c(Cam::VarShutter));
    // The lens speed register keeps the step in its high nibble.
    link.QueueWriteFrame("30", "3A", c(Cam::LensSpeed) * 16, 0);
    link.QueueWriteFrame("30", "3B", c(Cam::LensCloseLimit), 0);
    link.QueueWriteFrame("30", "3C", c(Cam::LensOpenLimit), 0);
    link.QueueTextFrame("48", "00", t.CamTitle[cam]);
}

void SendSub2Settings(Link& link, const ParamTable& t, int cam) {
    if (!isCamera(cam))
        return;
    auto c = [&](Cam e) -> int { return t.at(e, cam); };
    link.QueueBitsFrame(
        "20", "02", c(Cam::GammaSw) * 2 + c(Cam::KneeSw) * 4 + c(Cam::WhiteClipSw) * 8, 0, "F1");
    link.QueueBitsFrame("20", "11", c(Cam::GOnSyncSw) * 32 + c(Cam::GlInImpedance) * 128, 0, "5F");
    link.QueueBitsFrame("28", "01", c(Cam::ShadingMode) * 4 + c(Cam::FieldFrameSw) * 16, 0, "EB");
    link.QueueWriteFrame("30", "33", c(Cam::ScCoarse), c(Cam::ScFine));
    link.QueueWriteFrame("30", "34", c(Cam::HPhase), 0);
    link.QueueWriteFrame("30", "8F", c(Cam::RedShading), 0);
    link.QueueWriteFrame("30", "90", c(Cam::GreenShading), 0);
    link.QueueWriteFrame("30", "91", c(Cam::BlueShading), 0);
}

}  // namespace orvex
