/*
 * Builds the console window, creates the other windows, and carries the panel from start-up to
 * shut-down. The constructor lays out the controls and menus, hooks the window into the session's
 * link and answer decoding, and connects the handlers; it opens no port. Form_Load() must follow:
 * it reads the settings, applies the control mode, fills the controls and only then starts the
 * link. The session's CurCam is the shared state to watch, since it picks the table entries that
 * the window works on. END_Click() is the single way out, for the menu and the close box alike.
 */
#include "main/Form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>

#include "app/Session.h"
#include "detail/Form2.h"
#include "detail/Form3.h"
#include "detail/Form4.h"
#include "detail/Form6.h"
#include "detail/Form7.h"
#include "detail/MonitorWindow.h"
#include "main/StatusNotes.h"
#include "detail/PreferencesDialog.h"
#include "widgets/Design.h"
#include "widgets/SpinButton.h"

namespace orvex::ui {

namespace {

// Picture buttons stacked in a frame, top first.
constexpr int kRibbonW = 48;
constexpr int kRibbonH = 22;
// A step of 24 with a height of 22 leaves 2 pixels between buttons. Five of them end at 16 + 4 *
// 24 + 22 = 134, inside the 144-pixel SHUTTER frame.
constexpr int kRibbonStep = 24;
constexpr int kRibbonTop = 16;

// The index identifies a button in its option array and is what its click handler receives. It is
// independent of the row, which follows from the position in the list.
struct Member {
    int index;
    const char* word;
};

// Creates a column of buttons and registers each under its own index. A second column in the same
// frame is made by another call with a different x, and firstRow moves it down to line up with a
// row of the first column.
void ribbons(QWidget* frame, OptionArray<SSRibbon>& array, const char* name,
             std::initializer_list<Member> topFirst, int x = 5,
             SSRibbon::Look look = SSRibbon::Look::Standard, int firstRow = 0) {
    int row = firstRow;
    for (const Member& m : topFirst) {
        auto* b = new SSRibbon(QLatin1String(m.word), look, frame);
        b->setObjectName(memberName(QLatin1String(name), m.index));
        b->setGeometry(x, kRibbonTop + row * kRibbonStep, kRibbonW, kRibbonH);
        array.add(m.index, b);
        ++row;
    }
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

SpinButton* spin(QWidget* parent, const char* name, QRect geometry) {
    auto* s = new SpinButton(Qt::Vertical, parent);
    s->setObjectName(QLatin1String(name));
    s->setGeometry(geometry);
    return s;
}

}  // namespace

// The order matters. The controls and menus come first, because several of the windows created
// next receive a reference to this one. The monitors must exist before the link hooks that use
// them, and the handlers are connected last, when each sender has been created.
Form1::Form1(Session& session, QWidget* parent) : QMainWindow(parent), s_(session) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvex-S4 Control"));
    setFont(sansFont(9.75));
    buildControls();
    buildMenus();
    notes = new StatusNotes(statusBar());

    form2 = new Form2(s_, *this, this);
    form3 = new Form3(s_, *this, this);
    form4 = new Form4(s_, this);
    form5 = new MonitorWindow(QStringLiteral("Form5"), QStringLiteral("Send Monitor"),
                              QStringLiteral("Label7"), QRect(195, 7305, 4170, 465), 3975, this);
    form6 = new Form6(s_, *this, this);
    preferencesDialog = new PreferencesDialog(s_, *this, this);
    form7 = new Form7(this);
    form8 = new MonitorWindow(QStringLiteral("Form8"), QStringLiteral("Rec Monitor"),
                              QStringLiteral("Label1"), QRect(4515, 7320, 3960, 465), 3735, this);

    s_.answers.setPanelDecoder(this);
    // The hook captures this window and reads form5 at each call, so it must be removed before the
    // monitor window is destroyed; the destructor does that, and likewise for form8.
    s_.link.setSendMonitor([this](const QByteArray& b) { form5->showBytes(b); });
    s_.link.setRecvMonitor([this](const QByteArray& b) { form8->showBytes(b); });
    connect(&s_, &Session::linkStateChanged, this, &Form1::ShowCondition);

    connectHandlers();
    fitCaptions(this);
    placeWindow(this, 60, 660, 9495, 6585);
}

// The session is only referenced here and can live on. Its decoder and monitor hooks are cleared
// in this body because the child windows are deleted later, by the base class destructor; bytes
// arriving in between would otherwise reach a window that is gone.
Form1::~Form1() {
    s_.answers.setPanelDecoder(nullptr);
    s_.link.setSendMonitor(nullptr);
    s_.link.setRecvMonitor(nullptr);
}

// Creates the controls with fixed positions inside one central widget. Nothing here talks to the
// camera or reads the table; the values and pressed buttons are placeholders until the first
// refresh.
void Form1::buildControls() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("Form1Client"));
    setColours(central, lightGrey(), Qt::black);
    styleFrames(central, lightGrey());
    setCentralWidget(central);
    QWidget* c = central;
    const QFont big = sansFont(9.75);
    const QFont small = sansFont(8.25);

    // Camera number: the multi-camera unit's eight cameras and their IDs.
    // Wide enough for any three-character ID in every one of the eight cells.
    CamNoFrm = makeFrame(c, "CamNoFrm", "CAMERA NO", QRect(4, 2, 388, 62), big);
    makeLabel(CamNoFrm, memberName("Label9", 0), "NO", QRect(6, 18, 22, 20));
    makeLabel(CamNoFrm, memberName("Label9", 1), "I D", QRect(6, 40, 22, 16));
    for (int n = 1; n <= 8; ++n) {
        // Cells are 44 pixels apart and 42 wide. Camera 8 starts at 32 + 7 * 44 = 340 and ends at
        // 382, inside the 388-pixel frame.
        const int x = 32 + (n - 1) * 44;
        auto* b = button(CamNoFrm, "", "", QRect(x, 16, 42, 22));
        b->setObjectName(memberName("CamSel", n));
        b->setText(QString::number(n));
        b->setFont(sansFont(12));
        CamSel.add(n, b);
        auto* id =
            makeLabel(CamNoFrm, memberName("CamIDdsp", n), n >= 3 ? " " : "", QRect(x, 40, 42, 17));
        id->setFrameShape(QFrame::Box);
        QPalette p = id->palette();
        p.setColor(QPalette::Active, QPalette::WindowText, bgr(0x0000FF));
        p.setColor(QPalette::Inactive, QPalette::WindowText, bgr(0x0000FF));
        // Enabling or disabling the label is what switches its colour, so ApplyControlMode() marks
        // an ID without touching the palette. Labels start out disabled and therefore grey.
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
        id->setPalette(p);
        id->setEnabled(false);
        CamIDdsp.add(n, id);
    }

    Condition = makeLabel(c, "Condition", "CONDITION", QRect(396, 4, 227, 16),
                          Qt::AlignRight | Qt::AlignVCenter);
    Condition->setFont(small);

    ShutterFrm = makeFrame(c, "ShutterFrm", "SHUTTER", QRect(4, 68, 58, 144), small);
    // The shutter indices have gaps, so a row number must not be used in place of an index: LOCK
    // is in the third row but has index 3, and AES above it has 5.
    ribbons(ShutterFrm, ShutterSel, "ShutterSel",
            {{7, "EXT"}, {5, "AES"}, {3, "LOCK"}, {1, "PRESET"}, {0, "OFF"}});
    DtlFrm = makeFrame(c, "DtlFrm", "DTL", QRect(64, 68, 58, 120), small);
    ribbons(DtlFrm, DtlSel, "DtlSel", {{3, "HIGH"}, {2, "NORMAL"}, {1, "LOW"}, {0, "OFF"}});

    WhiteBalFrm = makeFrame(c, "WhiteBalFrm", "WHITE BAL", QRect(124, 68, 112, 96), small);
    ribbons(WhiteBalFrm, WhiteBalSel, "WhiteBalSel", {{2, "AUTO"}, {1, "MEMORY"}, {0, "PRESET"}});
    // Starting at row 1 puts 5600K beside MEMORY at y = 40 and 3200K beside PRESET at y = 64.
    ribbons(WhiteBalFrm, WhtPresetSel, "WhtPresetSel", {{1, "5600K"}, {0, "3200K"}}, 59,
            SSRibbon::Look::Standard, 1);
    // The preset colour temperatures hang off the PRESET button.
    makeLine(WhiteBalFrm, "Line6", QRect(53, 75, 6, 1));
    // The three lines join button centres: PRESET's is at 64 + 11 = 75, and 5600K's is at 40 + 11
    // = 51. Moving the rows means moving these lines as well.
    makeLine(WhiteBalFrm, "Line7", QRect(56, 51, 1, 24));
    makeLine(WhiteBalFrm, "Line8", QRect(56, 51, 3, 1));

    CamModeFrm = makeFrame(c, "CamModeFrm", "CAM MODE", QRect(238, 68, 66, 72), small);
    ribbons(CamModeFrm, CamModeSel, "CamModeSel", {{1, "AUTO"}, {0, "MANUAL"}}, 9,
            SSRibbon::Look::CamMode);
    IrisSwFrm = makeFrame(c, "IrisSwFrm", "IRIS", QRect(306, 68, 58, 72), small);
    // This array has no index 0. REMOTE is 1 and AUTO is 2, so the initial IrisSel(2) further down
    // means AUTO.
    ribbons(IrisSwFrm, IrisSel, "IrisSel", {{1, "REMOTE"}, {2, "AUTO"}});
    ContrastFrm = makeFrame(c, "ContrastFrm", "CONTRAST", QRect(366, 68, 66, 72), small);
    ribbons(ContrastFrm, ContrastSel, "ContrastSel", {{1, "ON"}, {0, "OFF"}}, 9);
    BarcamFrm = makeFrame(c, "BarcamFrm", "BAR/CAM", QRect(434, 68, 58, 72), small);
    ribbons(BarcamFrm, BarcamSel, "BarcamSel", {{1, "BAR"}, {0, "CAM"}});

    GainSwFrm = makeFrame(c, "GainSwFrm", "GAIN", QRect(496, 22, 127, 100), small);
    ribbons(GainSwFrm, GainSel, "GainSel", {{2, "MAX"}, {1, "HIGH"}, {0, "NORMAL"}});
    GainMaxDsp = makeLabel(GainSwFrm, "GainMaxDsp", "18dB", QRect(56, 18, 40, 18),
                           Qt::AlignRight | Qt::AlignVCenter);
    GainHighDsp = makeLabel(GainSwFrm, "GainHighDsp", "9dB", QRect(56, 42, 40, 18),
                            Qt::AlignRight | Qt::AlignVCenter);
    GainMaxDsp->setFont(small);
    GainHighDsp->setFont(small);
    GainMaxAdj = spin(GainSwFrm, "GainMaxAdj", QRect(102, 14, 18, 24));
    GainHighAdj = spin(GainSwFrm, "GainHighAdj", QRect(102, 40, 18, 24));
    // Each pair of lines links a button to its value and the value to its spin button, at the
    // centre of the row: 16 + 11 = 27 for MAX and 40 + 11 = 51 for HIGH. NORMAL has no adjustable
    // value and so no lines.
    makeLine(GainSwFrm, "Line2", QRect(53, 27, 4, 1));
    makeLine(GainSwFrm, "Line3", QRect(96, 27, 6, 1));
    makeLine(GainSwFrm, "Line4", QRect(53, 51, 4, 1));
    makeLine(GainSwFrm, "Line5", QRect(96, 51, 6, 1));

    AgcFrm = makeFrame(c, "AgcFrm", "AGC", QRect(238, 144, 124, 90), small);
    ribbons(AgcFrm, AgcSel, "AgcSel", {{2, "ON"}, {1, "MANUAL"}, {0, "OFF"}});
    AgcLimitRem = makeLabel(AgcFrm, "AgcLimitRem", "AGC Limit", QRect(55, 16, 66, 16),
                            Qt::AlignLeft | Qt::AlignVCenter);
    AgcLimitRem->setFont(arialFont(9.75));
    AgcLimitDsp = makeLabel(AgcFrm, "AgcLimitDsp", "18dB", QRect(56, 44, 38, 18),
                            Qt::AlignRight | Qt::AlignVCenter);
    AgcLimitDsp->setFont(small);
    AgcLimitAdj = spin(AgcFrm, "AgcLimitAdj", QRect(97, 40, 18, 26));
    makeLine(AgcFrm, "Line1", QRect(56, 34, 58, 1));
    // Runs from the right edge of the ON button, at its centre height, to the limit controls,
    // tying the limit to that setting.
    makeLine(AgcFrm, "Line14", QRect(53, 27, 3, 1));

    AutoFrm = makeFrame(c, "AutoFrm", "AUTO", QRect(366, 144, 126, 70), small);
    AutoWhite = button(AutoFrm, "AutoWhite", "WHITE", QRect(6, 18, 56, 22));
    AutoShad = button(AutoFrm, "AutoShad", "SHAD", QRect(64, 18, 56, 22));
    AutoBlack = button(AutoFrm, "AutoBlack", "BLACK", QRect(6, 42, 56, 22));

    Sub1 = button(c, "Sub1", "SUB1", QRect(4, 238, 58, 22));
    Sub2 = button(c, "Sub2", "SUB2", QRect(66, 238, 58, 22));

    // Scene memory, placed as designed.
    SceneFrm = makeFrame(c, "SceneFrm", "SCENE FILE", QRect(4, 264, 217, 105), big);
    // The scene buttons are given in the units of twRect() and not in pixels like the rest: 720
    // apart and 615 wide, so 105 remains between two of them.
    const int sceneLefts[] = {240, 960, 1680, 2400};
    for (int n = 1; n <= 4; ++n) {
        auto* b = new SSRibbon(QString::number(n), SSRibbon::Look::Scene, SceneFrm);
        b->setObjectName(memberName("LoadScene", n));
        b->setGeometry(twRect(sceneLefts[n - 1], 480, 615, 375));
        LoadScene.add(n, b);
    }
    Command1 = button(SceneFrm, "Command1", "PRESET", twRect(240, 1080, 855, 375));
    SceneClear = button(SceneFrm, "SceneClear", "CLEAR", twRect(1200, 1080, 855, 375));
    SceneStore = button(SceneFrm, "SceneStore", "STORE", twRect(2160, 1080, 855, 375));
    for (QPushButton* b : {Command1, SceneClear, SceneStore})
        b->setFont(small);
    EditDsp = makeLabel(SceneFrm, "EditDsp", "Active ! !", twRect(2040, 200, 975, 220));
    setColours(EditDsp, bgr(0x0000FF), Qt::black);
    EditDsp->setFont(small);
    EditDsp->hide();

    // Value bars: master black, master gain, iris.
    auto barFrame = [&](const char* frameName, const char* caption, const char* labelName,
                        const char* barName, const char* lineName, int x, QGroupBox** frame,
                        QLabel** label, QScrollBar** bar) {
        *frame = makeFrame(c, frameName, caption, QRect(x, 238, 44, 150), small);
        *label = makeLabel(*frame, labelName, "0", QRect(4, 16, 36, 16));
        (*label)->setFont(big);
        *bar = valueBar(*frame, barName, -128, 127, QRect(13, 34, 18, 110));
        // The tick stands at the middle of the bar, 34 + 110 / 2 = 89, which is where the range
        // -128 to 127 passes through zero.
        makeLine(*frame, lineName, QRect(4, 89, 8, 1));
    };
    barFrame("MblkFrm", "M.BLK", "Label6", "VScroll1", "Line9", 226, &MblkFrm, &Label6, &VScroll1);
    barFrame("GainValFrm", "GAIN", "Label7", "VScroll2", "Line11", 272, &GainValFrm, &Label7,
             &VScroll2);
    barFrame("IrisValFrm", "IRIS", "Label8", "VScroll3", "Line10", 318, &IrisValFrm, &Label8,
             &VScroll3);

    // Paint: red and blue blacks and gains.
    PaintFrm = makeFrame(c, "PaintFrm", "PAINT", QRect(364, 238, 259, 150), big);
    PaintBlackFrm = makeFrame(PaintFrm, "PaintBlackFrm", "BLACK", QRect(4, 16, 124, 130), small);
    BlackRDsp = makeLabel(PaintBlackFrm, "BlackRDsp", "0", QRect(8, 16, 50, 16));
    BlackBDsp = makeLabel(PaintBlackFrm, "BlackBDsp", "0", QRect(66, 16, 50, 16));
    setColours(BlackRDsp, bgr(0x0000C0), Qt::white);
    setColours(BlackBDsp, bgr(0xC00000), Qt::white);
    // The bar numbers do not follow the layout: the blacks use 6 and 7, the gains 4 and 5. In both
    // frames red is on the left, with each bar centred under its label.
    VScroll6 = valueBar(PaintBlackFrm, "VScroll6", -128, 127, QRect(24, 36, 18, 88));
    VScroll7 = valueBar(PaintBlackFrm, "VScroll7", -128, 127, QRect(82, 36, 18, 88));
    makeLine(PaintBlackFrm, "Line13", QRect(4, 80, 116, 1));
    PaintGainFrm = makeFrame(PaintFrm, "PaintGainFrm", "GAIN", QRect(131, 16, 124, 130), small);
    GainRDsp = makeLabel(PaintGainFrm, "GainRDsp", "0", QRect(8, 16, 50, 16));
    GainBDsp = makeLabel(PaintGainFrm, "GainBDsp", "0", QRect(66, 16, 50, 16));
    setColours(GainRDsp, bgr(0x0000FF), Qt::white);
    setColours(GainBDsp, bgr(0xFF0000), Qt::white);
    VScroll4 = valueBar(PaintGainFrm, "VScroll4", -128, 127, QRect(24, 36, 18, 88));
    VScroll5 = valueBar(PaintGainFrm, "VScroll5", -128, 127, QRect(82, 36, 18, 88));
    makeLine(PaintGainFrm, "Line15", QRect(4, 80, 116, 1));
    for (QLabel* l : {BlackRDsp, BlackBDsp, GainRDsp, GainBDsp})
        l->setFont(big);

    makeLine(c, "Line12", QRect(496, 126, 127, 1));

    // Design-time states; the first refresh overwrites them.
    CamModeSel(0)->setChecked(true);
    // connectHandlers() has not run yet, so checking these buttons cannot call a click handler or
    // send anything from one.
    ShutterSel(0)->setChecked(true);
    ContrastSel(0)->setChecked(true);
    BarcamSel(0)->setChecked(true);
    DtlSel(2)->setChecked(true);
    AgcSel(0)->setChecked(true);
    GainSel(0)->setChecked(true);
    WhtPresetSel(0)->setChecked(true);
    IrisSel(2)->setChecked(true);
    LoadScene(1)->setChecked(true);

    // Taken after the last control is placed, so that the window cannot be made smaller than its
    // contents. With the rightmost frames ending at x = 622, the minimum width is 626.
    const QPoint corner = central->childrenRect().bottomRight();
    central->setMinimumSize(corner.x() + 4, corner.y() + 4);
}

void Form1::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFont(sansFont(9.75));
    Filie = bar->addMenu(QStringLiteral("&File  "));
    Filie->setObjectName(QStringLiteral("Filie"));
    Load = Filie->addAction(QStringLiteral("&Load "));
    Save = Filie->addAction(QStringLiteral("&Save"));
    // The panel's own preferences, beside the files; Exit stays last.
    preferencesItem = Filie->addAction(QStringLiteral("&Preferences..."));
    preferencesItem->setObjectName(QStringLiteral("preferencesItem"));
    Filie->addSeparator();
    END = Filie->addAction(QStringLiteral("E&xit"));
    CameraFile = bar->addMenu(QStringLiteral("&Camera  "));
    CameraFile->setObjectName(QStringLiteral("CameraFile"));
    BlockRead = CameraFile->addAction(QStringLiteral("&Read   "));
    BlockWrite = CameraFile->addAction(QStringLiteral("&Write"));
    MemorySet = CameraFile->addAction(QStringLiteral("&Set"));
    // Setup and Help are actions placed directly on the menu bar, so a click triggers them at once
    // without opening a menu.
    Setup = bar->addAction(QStringLiteral("&Setup  "));
    Help = bar->addAction(QStringLiteral("&Help"));
    Load->setObjectName(QStringLiteral("Load"));
    Save->setObjectName(QStringLiteral("Save"));
    END->setObjectName(QStringLiteral("END"));
    BlockRead->setObjectName(QStringLiteral("BlockRead"));
    BlockWrite->setObjectName(QStringLiteral("BlockWrite"));
    MemorySet->setObjectName(QStringLiteral("MemorySet"));
    Setup->setObjectName(QStringLiteral("Setup"));
    Help->setObjectName(QStringLiteral("Help"));
}

// Joins the controls to their handlers and must run once only, since a second run would connect
// the signals again and call the handlers twice. Controls that belong to an array pass on their
// index; the others have a handler each.
void Form1::connectHandlers() {
    WhiteBalSel.onClick([this](int i) { WhiteBalSel_Click(i); });
    WhtPresetSel.onClick([this](int i) { WhtPresetSel_Click(i); });
    CamModeSel.onClick([this](int i) { CamModeSel_Click(i); });
    ShutterSel.onClick([this](int i) { ShutterSel_Click(i); });
    ContrastSel.onClick([this](int i) { ContrastSel_Click(i); });
    BarcamSel.onClick([this](int i) { BarcamSel_Click(i); });
    DtlSel.onClick([this](int i) { DtlSel_Click(i); });
    IrisSel.onClick([this](int i) { IrisSel_Click(i); });
    AgcSel.onClick([this](int i) { AgcSel_Click(i); });
    GainSel.onClick([this](int i) { GainSel_Click(i); });
    LoadScene.onClick([this](int i) { LoadScene_Click(i); });
    connect(AgcLimitAdj, &SpinButton::SpinUp, this, &Form1::AgcLimitAdj_SpinUp);
    connect(AgcLimitAdj, &SpinButton::SpinDown, this, &Form1::AgcLimitAdj_SpinDown);
    connect(GainMaxAdj, &SpinButton::SpinUp, this, &Form1::GainMaxAdj_SpinUp);
    connect(GainMaxAdj, &SpinButton::SpinDown, this, &Form1::GainMaxAdj_SpinDown);
    connect(GainHighAdj, &SpinButton::SpinUp, this, &Form1::GainHighAdj_SpinUp);
    connect(GainHighAdj, &SpinButton::SpinDown, this, &Form1::GainHighAdj_SpinDown);
    // valueChanged is also emitted when code sets a bar to a new value, not just when the operator
    // moves it. Code that fills the bars from the table therefore reaches these handlers too,
    // unless it blocks the signals.
    connect(VScroll1, &QScrollBar::valueChanged, this, &Form1::VScroll1_Change);
    connect(VScroll2, &QScrollBar::valueChanged, this, &Form1::VScroll2_Change);
    connect(VScroll3, &QScrollBar::valueChanged, this, &Form1::VScroll3_Change);
    connect(VScroll4, &QScrollBar::valueChanged, this, &Form1::VScroll4_Change);
    connect(VScroll5, &QScrollBar::valueChanged, this, &Form1::VScroll5_Change);
    connect(VScroll6, &QScrollBar::valueChanged, this, &Form1::VScroll6_Change);
    connect(VScroll7, &QScrollBar::valueChanged, this, &Form1::VScroll7_Change);
    for (int n : CamSel.indices()) {
        // The camera number is captured by value because the loop variable is gone by the time of
        // the click.
        connect(CamSel(n), &QPushButton::clicked, this, [this, n] {
            CamSel_Click(n);
            // The click toggled the button itself; the chosen camera decides what is pressed.
            markChosenCamera();
        });
    }
    connect(Sub1, &QPushButton::clicked, this, &Form1::Sub1_Click);
    connect(Sub2, &QPushButton::clicked, this, &Form1::Sub2_Click);
    connect(AutoWhite, &QPushButton::clicked, this, &Form1::AutoWhite_Click);
    connect(AutoBlack, &QPushButton::clicked, this, &Form1::AutoBlack_Click);
    connect(AutoShad, &QPushButton::clicked, this, &Form1::AutoShad_Click);
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(SceneClear, &QPushButton::clicked, this, &Form1::SceneClear_Click);
    connect(SceneStore, &QPushButton::clicked, this, &Form1::SceneStore_Click);
    connect(Load, &QAction::triggered, this, &Form1::Load_Click);
    connect(Save, &QAction::triggered, this, &Form1::Save_Click);
    connect(END, &QAction::triggered, this, &Form1::END_Click);
    connect(BlockRead, &QAction::triggered, this, &Form1::BlockRead_Click);
    connect(BlockWrite, &QAction::triggered, this, &Form1::BlockWrite_Click);
    connect(MemorySet, &QAction::triggered, this, &Form1::MemorySet_Click);
    connect(Setup, &QAction::triggered, this, &Form1::Setup_Click);
    connect(Help, &QAction::triggered, this, &Form1::Help_Click);
    connect(preferencesItem, &QAction::triggered, this, &Form1::showPreferences);
}

bool Form1::sending() const {
    return s_.SendOnChange == 1;
}

// Index 0 of the CAM MODE buttons is MANUAL. The answer comes from the pressed button and not from
// the table, so it holds only once the button shows the current mode.
bool Form1::manual() const {
    return CamModeSel.isSelected(0);
}

// Returns a reference into the working table, so assigning to the result changes the stored value.
// The entry belongs to the camera current at the time of the call; fetch it again after CurCam has
// changed.
qint16& Form1::w(Scene entry) {
    return s_.table.work(entry, s_.CurCam);
}

// Call once after construction. Settings are read and table defaults set before anything is
// displayed from them, and the monitors are shown first, so they are already on screen when the
// link begins to pass bytes.
void Form1::Form_Load() {
    form5->show();
    form8->show();
    s_.RemoveSaveLeftovers();
    s_.ReadSettings();
    s_.table.InitDefaults();
    ShowCondition();
    form2->Form_Load();
    // Has to come before RefreshAll(), because it sets CurCam and with it the table entries that
    // are shown.
    ApplyControlMode();
    form4->Form_Load();
    RefreshAll();
    // The port is opened and the link started last, when the windows are loaded and the controls
    // filled.
    s_.OpenPort();
    s_.startLink();
}

// Runs at start-up and on each change of the link state; the session composes the text.
void Form1::ShowCondition() {
    Condition->setText(s_.ConditionLine());
}

// Brings the window into line with the session's control mode. With camera selection CurCam
// follows the stored camera number; without it CurCam is 0, and the camera frame and Form2's ID
// frame are disabled. Call it again whenever the mode changes, as nothing in here watches for
// that.
void Form1::ApplyControlMode() {
    const ControlModeRules rules = s_.rules();
    const int camNo = s_.table.CamNo;
    if (rules.cameraSelection) {
        s_.CurCam = camNo;
        CamNoFrm->setEnabled(true);
        if (QLabel* id = CamIDdsp(s_.CurCam))
            id->setEnabled(true);
        form2->IdSetFrm->setEnabled(true);
    } else {
        // The table's CamNo is left alone. With camera 3 chosen, CurCam goes from 3 to 0 here and
        // returns to 3 when camera selection is switched back on.
        s_.CurCam = 0;
        CamNoFrm->setEnabled(false);
        form2->IdSetFrm->setEnabled(false);
        // Disabling the frame alone would not be enough: Qt enables its children again together
        // with it, except those disabled explicitly like this label. The null test covers a number
        // that has no label.
        if (QLabel* id = CamIDdsp(camNo))
            id->setEnabled(false);
    }
    BlockRead->setEnabled(rules.blockRead);
    markChosenCamera();
    s_.applyModeTimers();
}

// Any answer but Ok leaves the link and the windows as they are and returns false. After a
// completed exit, further calls return true without asking again.
bool Form1::END_Click() {
    if (ended_)
        return true;
    if (s_.prompter().MsgBox(QStringLiteral("Exit PC control ?"), Prompter::Question, AppTitle()) !=
        Prompter::Ok) {
        return false;
    }
    // Set before the shut-down steps, so that a close event arriving during or after them is
    // accepted without a second question.
    ended_ = true;
    s_.ClosePort();
    s_.shutDownLink();
    // The windows are hidden and not deleted, so the pointers to them stay valid until this window
    // is destroyed.
    for (QWidget* w :
         std::initializer_list<QWidget*>{form2, form3, form4, form5, form6, form7, form8}) {
        w->hide();
    }
    hide();
    // The callback is optional, and calling an empty std::function would throw. It comes last,
    // when the port is closed and the link is down.
    if (onExit)
        onExit();
    return true;
}

void Form1::closeEvent(QCloseEvent* event) {
    // The window's close box asks the same question as File, Exit.
    if (ended_ || END_Click()) {
        event->accept();
    } else {
        // Qt would close the window by default, so a refused exit has to be turned down
        // explicitly.
        event->ignore();
    }
}

// show() does nothing for a window that is already open, perhaps behind another; raising and
// activating it brings it to the front with the keyboard focus. Sub2_Click() does the same for
// Form4.
void Form1::Sub1_Click() {
    form2->show();
    form2->raise();
    form2->activateWindow();
}

void Form1::Sub2_Click() {
    form4->show();
    form4->raise();
    form4->activateWindow();
}

}  // namespace orvex::ui
