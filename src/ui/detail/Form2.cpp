#include "detail/Form2.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "app/Session.h"
#include "main/Form1.h"
#include "model/Display.h"
#include "widgets/Design.h"
#include "widgets/SpinButton.h"
#include "widgets/SpinStep.h"

namespace orvex::ui {

namespace {

constexpr int kTitleLength = 12;
constexpr int kIdLength = 3;

QRadioButton* option(QWidget* frame, OptionArray<QRadioButton>& array, const char* name, int index,
                     const QString& caption, int x, int y, int w = 80) {
    auto* b = new QRadioButton(caption, frame);
    b->setObjectName(memberName(QLatin1String(name), index));
    b->setGeometry(x, y, w, 18);
    array.add(index, b);
    return b;
}

SpinButton* spin(QWidget* parent, const char* name, Qt::Orientation o, QRect geometry) {
    auto* s = new SpinButton(o, parent);
    s->setObjectName(QLatin1String(name));
    s->setGeometry(geometry);
    return s;
}

}  // namespace

QString StorableText(const QString& text) {
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1Char('\''));
    return out;
}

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
    VScroll3 = valueBar(LockFrm, "VScroll3", -240, 512, QRect(31, 40, 18, 292));
    ExtTrigFrm = makeFrame(ShutterFrm, "ExtTrigFrm", "EXT TRIG", QRect(90, 16, 84, 100), font);
    option(ExtTrigFrm, ExtTrigSel, "ExtTrigSel", 3, "EXT", 6, 16, 76);
    option(ExtTrigFrm, ExtTrigSel, "ExtTrigSel", 2, "FIX TRIG", 6, 36, 76);
    option(ExtTrigFrm, ExtTrigSel, "ExtTrigSel", 1, "2 TRIG", 6, 56, 76);
    option(ExtTrigFrm, ExtTrigSel, "ExtTrigSel", 0, "1 TRIG", 6, 76, 76);
    ExtTrigSel(0)->setChecked(true);
    ShtPresetFrm = makeFrame(ShutterFrm, "ShtPresetFrm", "PRESET", QRect(90, 120, 84, 166), font);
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

    LensSel.onClick([this](int i) { LensSel_Click(i); });
    IrisGateSel.onClick([this](int i) { IrisGateSel_Click(i); });
    IdDspSel.onClick([this](int i) { IdDspSel_Click(i); });
    TtDspSel.onClick([this](int i) { TtDspSel_Click(i); });
    ExtTrigSel.onClick([this](int i) { ExtTrigSel_Click(i); });
    ShtPresetSel.onClick([this](int i) { ShtPresetSel_Click(i); });
    connect(CloseAdjChk, &QCheckBox::toggled, this, &Form2::CloseAdjChk_Click);
    connect(OpenAdjChk, &QCheckBox::toggled, this, &Form2::OpenAdjChk_Click);
    connect(VScroll1, &QScrollBar::valueChanged, this, &Form2::VScroll1_Change);
    connect(VScroll2, &QScrollBar::valueChanged, this, &Form2::VScroll2_Change);
    connect(VScroll3, &QScrollBar::valueChanged, this, &Form2::VScroll3_Change);
    connect(SpeedAdj, &SpinButton::SpinUp, this, &Form2::SpeedAdj_SpinUp);
    connect(SpeedAdj, &SpinButton::SpinDown, this, &Form2::SpeedAdj_SpinDown);
    connect(PosiHAdj, &SpinButton::SpinUp, this, &Form2::PosiHAdj_SpinUp);
    connect(PosiHAdj, &SpinButton::SpinDown, this, &Form2::PosiHAdj_SpinDown);
    connect(PosiVAdj, &SpinButton::SpinUp, this, &Form2::PosiVAdj_SpinUp);
    connect(PosiVAdj, &SpinButton::SpinDown, this, &Form2::PosiVAdj_SpinDown);
    connect(GateSizeAdj, &SpinButton::SpinUp, this, &Form2::GateSizeAdj_SpinUp);
    connect(GateSizeAdj, &SpinButton::SpinDown, this, &Form2::GateSizeAdj_SpinDown);
    connect(IdOkSw, &QPushButton::clicked, this, &Form2::IdOkSw_Click);
    connect(TtOkSw, &QPushButton::clicked, this, &Form2::TtOkSw_Click);
    connect(Exit, &QPushButton::clicked, this, &Form2::Exit_Click);
}

bool Form2::pal() const {
    return s_.settings.CamSystem == QLatin1String("PAL");
}

qint16& Form2::v(Cam entry) {
    return s_.table.at(entry, s_.CurCam);
}

bool Form2::sending() const {
    return s_.SendOnChange == 1;
}

void Form2::Form_Load() {
    showSettings();
    ApplyLensType(v(Cam::LensType));
}

void Form2::RefreshSub1() {
    s_.SendOnChange = 0;
    showSettings();
    ShowLockScan(v(Cam::VarShutter));
    VScroll3->setValue(v(Cam::VarShutter));
    VScroll1->setValue(v(Cam::LensOpenLimit));
    VScroll2->setValue(v(Cam::LensCloseLimit));
    IdChr->setText(s_.table.CamId[s_.CurCam]);
    TitleChr->setText(s_.table.CamTitle[s_.CurCam]);
    s_.SendOnChange = 1;
}

// The option groups, check boxes and value labels; the bars, texts and the lock-scan text
// are the refresh's.
void Form2::showSettings() {
    IrisGateSel.select(v(Cam::IrisGateMode));
    PosiHDsp->setText(PlainNumber(v(Cam::IrisGateH)));
    PosiVDsp->setText(PlainNumber(v(Cam::IrisGateV)));
    GateSizeDsp->setText(PlainNumber(v(Cam::IrisGateSize) + 1));
    ShtPresetSel.select(v(Cam::PresetShutter));
    ExtTrigSel.select(v(Cam::TriggerShutter));
    IdDspSel.select(v(Cam::IdMode));
    TtDspSel.select(v(Cam::TitleMode));
    LensSel.select(v(Cam::LensType));
    OpenAdjChk->setChecked(v(Cam::OpenAdjust) == 1);
    CloseAdjChk->setChecked(v(Cam::CloseAdjust) == 1);
    SpeedDsp->setText(PlainNumber(v(Cam::LensSpeed)));
    OpenLimitDsp->setText(PlainNumber(v(Cam::LensOpenLimit)));
    CloseLimitDsp->setText(PlainNumber(v(Cam::LensCloseLimit)));
}

void Form2::ShowLockScan(int value) {
    LockDsp->setText(LockScanText(value, s_.settings.CamSystem));
    LockDsp->repaint();
}

void Form2::ApplyLensType(int lensType) {
    if (lensType != 0 && lensType != 1)
        return;
    const bool dc = lensType == 1;
    DcTypeFrm->setEnabled(dc);
    main_.IrisValFrm->setEnabled(dc);
    main_.IrisSwFrm->setEnabled(dc);
    main_.ShutterSel(5)->setEnabled(dc);
}

void Form2::LensSel_Click(int Index) {
    if (!sending())
        return;
    v(Cam::LensType) = static_cast<qint16>(Index);
    ApplyLensType(Index);
    s_.link.QueueBitsFrame("28", "01", Index, 0, "FE");
}

void Form2::CloseAdjChk_Click() {
    if (!sending())
        return;
    v(Cam::CloseAdjust) = CloseAdjChk->isChecked() ? 1 : 0;
    s_.link.QueueBitsFrame("28", "00", v(Cam::CloseAdjust), 5, "DF");
}

void Form2::OpenAdjChk_Click() {
    if (!sending())
        return;
    v(Cam::OpenAdjust) = OpenAdjChk->isChecked() ? 1 : 0;
    s_.link.QueueBitsFrame("28", "00", v(Cam::OpenAdjust), 4, "EF");
}

void Form2::VScroll1_Change() {
    if (!sending())
        return;
    v(Cam::LensOpenLimit) = static_cast<qint16>(VScroll1->value());
    OpenLimitDsp->setText(PlainNumber(v(Cam::LensOpenLimit)));
    s_.link.QueueWriteFrame("30", "3C", v(Cam::LensOpenLimit), 0);
}

void Form2::VScroll2_Change() {
    if (!sending())
        return;
    v(Cam::LensCloseLimit) = static_cast<qint16>(VScroll2->value());
    CloseLimitDsp->setText(PlainNumber(v(Cam::LensCloseLimit)));
    s_.link.QueueWriteFrame("30", "3B", v(Cam::LensCloseLimit), 0);
}

void Form2::VScroll3_Change() {
    if (!sending())
        return;
    const int old = v(Cam::VarShutter);
    const int now = VScroll3->value();
    // 0 and 1 are no lock-scan settings: the bar steps over them, from 2 to -1 and back, also
    // when a page step or a drag lands on them. Setting the bar runs this handler again.
    if ((now == 0 || now == 1) && old != now) {
        VScroll3->setValue(old > now ? -1 : 2);
        return;
    }
    v(Cam::VarShutter) = static_cast<qint16>(now);
    ShowLockScan(now);
    s_.link.QueueWriteFrame("30", "38", 0, now);
}

namespace {

void showNow(QLabel* label, int value) {
    label->setText(PlainNumber(value));
    label->repaint();
}

}  // namespace

void Form2::SpeedAdj_SpinUp() {
    if (stepUp(v(Cam::LensSpeed), 7))
        speedStepped();
}

void Form2::SpeedAdj_SpinDown() {
    if (stepDown(v(Cam::LensSpeed), -7))
        speedStepped();
}

void Form2::speedStepped() {
    showNow(SpeedDsp, v(Cam::LensSpeed));
    s_.link.QueueWriteFrame("30", "3A", v(Cam::LensSpeed) * 16, 0);
}

void Form2::PosiHAdj_SpinUp() {
    if (stepUp(v(Cam::IrisGateH), 11))
        gateHStepped();
}

void Form2::PosiHAdj_SpinDown() {
    if (stepDown(v(Cam::IrisGateH), 0))
        gateHStepped();
}

void Form2::gateHStepped() {
    showNow(PosiHDsp, v(Cam::IrisGateH));
    s_.link.QueueBitsFrame("28", "04", v(Cam::IrisGateH), 0, "F0");
}

// The vertical gate position counts downwards on the picture: the down arrow increases it.
void Form2::PosiVAdj_SpinDown() {
    if (stepUp(v(Cam::IrisGateV), pal() ? 8 : 6))
        gateVStepped();
}

void Form2::PosiVAdj_SpinUp() {
    if (stepDown(v(Cam::IrisGateV), 0))
        gateVStepped();
}

void Form2::gateVStepped() {
    showNow(PosiVDsp, v(Cam::IrisGateV));
    s_.link.QueueBitsFrame("28", "05", v(Cam::IrisGateV), 0, "F0");
}

void Form2::GateSizeAdj_SpinUp() {
    if (stepUp(v(Cam::IrisGateSize), pal() ? 3 : 2))
        gateSizeStepped();
}

void Form2::GateSizeAdj_SpinDown() {
    if (stepDown(v(Cam::IrisGateSize), 0))
        gateSizeStepped();
}

void Form2::gateSizeStepped() {
    showNow(GateSizeDsp, v(Cam::IrisGateSize) + 1);
    s_.link.QueueBitsFrame("28", "01", v(Cam::IrisGateSize), 5, "9F");
}

void Form2::IrisGateSel_Click(int Index) {
    if (!sending())
        return;
    v(Cam::IrisGateMode) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("28", "00", Index, 6, "3F");
}

void Form2::IdDspSel_Click(int Index) {
    if (!sending())
        return;
    v(Cam::IdMode) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("28", "00", Index, 0, "FC");
}

void Form2::TtDspSel_Click(int Index) {
    if (!sending())
        return;
    v(Cam::TitleMode) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("28", "00", Index, 2, "F3");
}

void Form2::IdOkSw_Click() {
    const QString id = StorableText(IdChr->text().left(kIdLength));
    s_.table.CamId[s_.CurCam] = id;
    main_.ShowCamId(s_.CurCam);
}

void Form2::TtOkSw_Click() {
    const QString title = StorableText(
        (TitleChr->text() + QString(kTitleLength, QLatin1Char(' '))).left(kTitleLength));
    s_.table.CamTitle[s_.CurCam] = title;
    s_.link.QueueTextFrame("48", "00", title);
}

void Form2::ExtTrigSel_Click(int Index) {
    if (!sending())
        return;
    v(Cam::TriggerShutter) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "05", Index, 6, "3F");
}

void Form2::ShtPresetSel_Click(int Index) {
    if (!sending())
        return;
    v(Cam::PresetShutter) = static_cast<qint16>(Index);
    s_.link.QueueBitsFrame("20", "05", Index, 3, "C7");
}

void Form2::Exit_Click() {
    hide();
}

}  // namespace orvex::ui
