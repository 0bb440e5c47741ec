/*
 * Builds the window for lens, iris gate, ID and title, and shutter, and ties its controls to the
 * session's parameters. build makes the controls in nested frames, then creates a ControlBindings
 * object that refreshes them and calls back here at two points: a bar filter that keeps the
 * shutter bar off 0 and 1, and a hook that applies the lens-type rule after a value was shown. The
 * constructor loads no camera values; Form_Load does that for the current camera.
 */
#include "detail/Form2.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "WindowBindings.h"
#include "app/Session.h"
#include "main/Form1.h"
#include "model/Display.h"
#include "widgets/Design.h"
#include "widgets/SpinButton.h"

namespace orvex::ui {

namespace {

// index is the key under which the array holds the button, not its position on screen: the iris
// gate is built as 2, 3, 0 from top to bottom. Radio buttons with the same parent exclude each
// other, so each group needs a frame of its own.
QRadioButton* option(QWidget* frame, OptionArray<QRadioButton>& array, const char* name, int index,
                     const QString& caption, int x, int y, int w = 80) {
    auto* b = new QRadioButton(caption, frame);
    b->setObjectName(memberName(QLatin1String(name), index));
    b->setGeometry(x, y, w, 18);
    array.add(index, b);
    array.setName(QLatin1String(name));
    return b;
}

SpinButton* spin(QWidget* parent, const char* name, Qt::Orientation o, QRect geometry) {
    auto* s = new SpinButton(o, parent);
    s->setObjectName(QLatin1String(name));
    s->setGeometry(geometry);
    return s;
}

}  // namespace

// Qt::Window makes this a window of its own even when it has a parent, which still owns it.
// fitCaptions comes after build so that the captions are in place.
Form2::Form2(Session& session, Form1& main, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session), main_(main) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Orvex Control Sub1"));
    setColours(this, lightGrey(), Qt::black);
    styleFrames(this, lightGrey());
    setFont(sansFont(9.75));
    build();
    fitCaptions(this);
    placeWindow(this, 585, 585, 8430, 6570);
}

void Form2::build() {
    const QFont font = sansFont(9.75);
    const QFont hint = sansFont(8.25);

    // Iris gate: left column, top.
    IrisGateFrm = makeFrame(this, "IrisGateFrm", "IRIS GATE", QRect(6, 4, 184, 186), font);
    option(IrisGateFrm, IrisGateSel, "IrisGateSel", 2, "ON", 10, 20);
    option(IrisGateFrm, IrisGateSel, "IrisGateSel", 3, "ADJUST", 10, 40);
    option(IrisGateFrm, IrisGateSel, "IrisGateSel", 0, "OFF", 10, 60);
    // Set before the bindings exist, so this default reaches no parameter through them. IdDspSel,
    // TtDspSel and LensSel get no default here and wait until they are filled.
    IrisGateSel(0)->setChecked(true);
    PositionFrm = makeFrame(IrisGateFrm, "PositionFrm", "POSITION", QRect(6, 82, 104, 98), font);
    Label8 = makeLabel(PositionFrm, "Label8", "Horizontal", QRect(6, 16, 70, 16),
                       Qt::AlignLeft | Qt::AlignVCenter);
    PosiHAdj = spin(PositionFrm, "PosiHAdj", Qt::Horizontal, QRect(6, 34, 36, 18));
    PosiHDsp = makeLabel(PositionFrm, "PosiHDsp", "5", QRect(48, 34, 28, 18));
    Label10 = makeLabel(PositionFrm, "Label10", "Vartical", QRect(6, 54, 70, 16),
                        Qt::AlignLeft | Qt::AlignVCenter);
    PosiVAdj = spin(PositionFrm, "PosiVAdj", Qt::Vertical, QRect(6, 70, 18, 24));
    PosiVDsp = makeLabel(PositionFrm, "PosiVDsp", "4", QRect(30, 74, 28, 18));
    GateSizeFrm = makeFrame(IrisGateFrm, "GateSizeFrm", "GATE SIZE", QRect(114, 82, 64, 98), hint);
    GateSizeAdj = spin(GateSizeFrm, "GateSizeAdj", Qt::Vertical, QRect(23, 22, 18, 28));
    GateSizeDsp = makeLabel(GateSizeFrm, "GateSizeDsp", "1", QRect(18, 56, 28, 18));
    GateSizeDsp->setFont(font);

    // ID and title: left column, below.
    IdTitleFrm = makeFrame(this, "IdTitleFrm", "ID TITLE", QRect(6, 194, 184, 212), font);
    IdDspFrm = makeFrame(IdTitleFrm, "IdDspFrm", "ID DSP", QRect(6, 16, 84, 80), font);
    option(IdDspFrm, IdDspSel, "IdDspSel", 1, "TOP", 6, 16, 76);
    option(IdDspFrm, IdDspSel, "IdDspSel", 2, "BOTTOM", 6, 36, 76);
    option(IdDspFrm, IdDspSel, "IdDspSel", 0, "OFF", 6, 56, 76);
    TitleDspFrm = makeFrame(IdTitleFrm, "TitleDspFrm", "TITLE DSP", QRect(94, 16, 84, 80), font);
    option(TitleDspFrm, TtDspSel, "TtDspSel", 1, "TOP", 6, 16, 76);
    option(TitleDspFrm, TtDspSel, "TtDspSel", 2, "BOTTOM", 6, 36, 76);
    option(TitleDspFrm, TtDspSel, "TtDspSel", 0, "OFF", 6, 56, 76);
    IdSetFrm = makeFrame(IdTitleFrm, "IdSetFrm", "ID SET", QRect(6, 98, 172, 54), font);
    Label5 = makeLabel(IdSetFrm, "Label5", "3 CHR max", QRect(90, 2, 76, 14),
                       Qt::AlignRight | Qt::AlignVCenter);
    Label5->setFont(hint);
    IdChr = new QLineEdit(QStringLiteral("ID"), IdSetFrm);
    IdChr->setObjectName(QStringLiteral("IdChr"));
    IdChr->setGeometry(6, 22, 108, 24);
    IdOkSw = new QPushButton(QStringLiteral("Ok"), IdSetFrm);
    IdOkSw->setObjectName(QStringLiteral("IdOkSw"));
    IdOkSw->setGeometry(120, 22, 46, 24);
    TitleSetFrm = makeFrame(IdTitleFrm, "TitleSetFrm", "TITLE SET", QRect(6, 154, 172, 54), font);
    Label6 = makeLabel(TitleSetFrm, "Label6", "12 CHR max", QRect(90, 2, 76, 14),
                       Qt::AlignRight | Qt::AlignVCenter);
    Label6->setFont(hint);
    TitleChr = new QLineEdit(QStringLiteral("TITLE"), TitleSetFrm);
    TitleChr->setObjectName(QStringLiteral("TitleChr"));
    TitleChr->setGeometry(6, 22, 108, 24);
    TtOkSw = new QPushButton(QStringLiteral("Ok"), TitleSetFrm);
    TtOkSw->setObjectName(QStringLiteral("TtOkSw"));
    TtOkSw->setGeometry(120, 22, 46, 24);

    // Lens type: middle column.
    LensTypeFrm = makeFrame(this, "LensTypeFrm", "LENS TYPE", QRect(194, 4, 176, 402), font);
    option(LensTypeFrm, LensSel, "LensSel", 0, "VIDEO", 10, 20);
    option(LensTypeFrm, LensSel, "LensSel", 1, "DC", 10, 40);
    // DcTypeFrm sits inside LensTypeFrm, so the two can be disabled separately: the outer frame
    // for the camera mode, the inner one for the lens type.
    DcTypeFrm = makeFrame(LensTypeFrm, "DcTypeFrm", "DC TYPE", QRect(4, 64, 168, 332), font);
    SpeedFrm = makeFrame(DcTypeFrm, "SpeedFrm", "IRIS SPEED", QRect(6, 16, 156, 58), font);
    SpeedAdj = spin(SpeedFrm, "SpeedAdj", Qt::Vertical, QRect(30, 18, 18, 32));
    SpeedDsp = makeLabel(SpeedFrm, "SpeedDsp", "0", QRect(60, 24, 44, 18));
    OpenLimitFrm = makeFrame(DcTypeFrm, "OpenLimitFrm", "OPEN LIMIT", QRect(4, 78, 78, 248), font);
    OpenAdjChk = new QCheckBox(QStringLiteral("ADJUST"), OpenLimitFrm);
    OpenAdjChk->setObjectName(QStringLiteral("OpenAdjChk"));
    OpenAdjChk->setGeometry(4, 18, 72, 18);
    OpenLimitDsp = makeLabel(OpenLimitFrm, "OpenLimitDsp", "0", QRect(8, 40, 55, 18));
    VScroll1 = valueBar(OpenLimitFrm, "VScroll1", -128, 127, QRect(26, 62, 18, 178));
    CloseLimitFrm =
        makeFrame(DcTypeFrm, "CloseLimitFrm", "CLOSE LIMIT", QRect(86, 78, 78, 248), font);
    CloseAdjChk = new QCheckBox(QStringLiteral("ADJUST"), CloseLimitFrm);
    CloseAdjChk->setObjectName(QStringLiteral("CloseAdjChk"));
    CloseAdjChk->setGeometry(4, 18, 72, 18);
    CloseLimitDsp = makeLabel(CloseLimitFrm, "CloseLimitDsp", "0", QRect(8, 40, 55, 18));
    VScroll2 = valueBar(CloseLimitFrm, "VScroll2", -128, 127, QRect(26, 62, 18, 178));

    // Shutter: right column.
    ShutterFrm = makeFrame(this, "ShutterFrm", "SHUTTER", QRect(374, 4, 178, 362), font);
    LockFrm = makeFrame(ShutterFrm, "LockFrm", "LOCK SCAN", QRect(6, 16, 80, 340), font);
    LockDsp = makeLabel(LockFrm, "LockDsp", "1/60", QRect(2, 18, 76, 18));
    // The range runs across 0 and 1, which the bar filter below takes out.
    VScroll3 = valueBar(LockFrm, "VScroll3", -240, 512, QRect(31, 40, 18, 292));
    ExtTrigFrm = makeFrame(ShutterFrm, "ExtTrigFrm", "EXT TRIG", QRect(90, 16, 84, 100), font);
    option(ExtTrigFrm, ExtTrigSel, "ExtTrigSel", 3, "EXT", 6, 16, 76);
    option(ExtTrigFrm, ExtTrigSel, "ExtTrigSel", 2, "FIX TRIG", 6, 36, 76);
    option(ExtTrigFrm, ExtTrigSel, "ExtTrigSel", 1, "2 TRIG", 6, 56, 76);
    option(ExtTrigFrm, ExtTrigSel, "ExtTrigSel", 0, "1 TRIG", 6, 76, 76);
    ExtTrigSel(0)->setChecked(true);
    ShtPresetFrm = makeFrame(ShutterFrm, "ShtPresetFrm", "PRESET", QRect(90, 120, 84, 166), font);
    // Read by button index; entry 0 is never used, as the loop runs from 7 down to 1. Index 7
    // lands at y 16 and index 1 at 16 + 6 * 20 = 136, so the fastest speed is on top.
    const char* presets[] = {"",       "1/100",  "1/250",  "1/500",
                             "1/1000", "1/2000", "1/4000", "1/10000"};
    for (int i = 7; i >= 1; --i) {
        option(ShtPresetFrm, ShtPresetSel, "ShtPresetSel", i, QLatin1String(presets[i]), 6,
               16 + (7 - i) * 20, 76);
    }
    ShtPresetSel(1)->setChecked(true);

    Exit = new QPushButton(QStringLiteral("Exit"), this);
    Exit->setObjectName(QStringLiteral("Exit"));
    Exit->setFont(systemFont(13.5));
    Exit->setGeometry(462, 372, 90, 34);

    const BindingTable rows = LensWindowBindings();
    // Made last, when the controls it works on exist. It shares the main window's fill guard and,
    // as a child of this window, is deleted with it.
    bindings_ = new ControlBindings(s_, main_.fillGuard(), this, rows.first, rows.last, this);
    bindings_->setBarFilter([this](const Binding& row, int position) {
        // The row test has to come first, because skipLockScanGap moves VScroll3 as a side effect.
        // Without it, another bar passing 0 could shift the shutter bar.
        return row.parameter == EntryRef(Cam::VarShutter) && skipLockScanGap(position);
    });
    bindings_->setAfterShown([this](const Binding& row, Origin o) { afterShown(row, o); });
    connect(IdOkSw, &QPushButton::clicked, this, &Form2::IdOkSw_Click);
    connect(TtOkSw, &QPushButton::clicked, this, &Form2::TtOkSw_Click);
    connect(Exit, &QPushButton::clicked, this, &Form2::Exit_Click);
}

void Form2::Form_Load() {
    bindings_->refresh(true);
    // Applied directly, since afterShown acts on the lens type only for changes by the operator or
    // from remote.
    ApplyLensType(s_.table.at(Cam::LensType, s_.CurCam));
}

void Form2::RefreshSub1() {
    bindings_->refresh();
}

// 0 and 1 are no lock-scan settings: the bar steps over them, from 2 to -1 and back, also when
// a page step or a drag lands on them. Setting the bar brings its change back here.
bool Form2::skipLockScanGap(int position) {
    // The stored value shows which side the bar comes from. From 2, a step to 1 is turned into -1;
    // setValue then leads to a nested call with -1, which has to pass unchanged and return false,
    // or the bar would be moved again.
    const int old = s_.table.at(Cam::VarShutter, s_.CurCam);
    const int to = SkipLockScanGap(old, position);
    if (to == position)
        return false;
    VScroll3->setValue(to);
    return true;
}

// Choosing the lens type applies its rule; an answer from the camera waits for the refresh.
void Form2::afterShown(const Binding& row, Origin origin) {
    if (row.parameter == EntryRef(Cam::LensType) &&
        (origin == Origin::Operator || origin == Origin::Remote))
        ApplyLensType(s_.table.at(Cam::LensType, s_.CurCam));
}

void Form2::ApplyLensType(int lensType) {
    // Any other value changes neither this window nor the main one, so both keep the last valid
    // type. With 1 the DC frame and its contents are enabled and the main window is told true;
    // with 0 the reverse.
    if (lensType != 0 && lensType != 1)
        return;
    const bool dc = lensType == 1;
    DcTypeFrm->setEnabled(dc);
    main_.showLensType(dc);
}

void Form2::applyCameraMode(int mode) {
    // Mode 0 alone enables the frame. Qt keeps the inner frame's own disabled state, so with a
    // VIDEO lens a change to mode 1 and back leaves DcTypeFrm disabled without a new call to
    // ApplyLensType.
    LensTypeFrm->setEnabled(mode == 0);
}

void Form2::setIdSetEnabled(bool enabled) {
    IdSetFrm->setEnabled(enabled);
}

void Form2::IdOkSw_Click() {
    s_.parameters.set(EntryRef::cameraId(), IdChr->text(), Origin::Operator);
}

void Form2::TtOkSw_Click() {
    s_.parameters.set(EntryRef::title(), TitleChr->text(), Origin::Operator);
}

void Form2::Exit_Click() {
    // Hiding keeps the controls and their bindings, so the window can be shown again without being
    // built anew.
    hide();
}

}  // namespace orvex::ui
