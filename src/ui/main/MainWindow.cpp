/*
 * Builds the main window and ties its controls, menus and side windows to the session. The
 * constructor makes the controls first, then connects the session's signals and the handlers, and
 * makes the detail windows either at once or after the first paint. Values live in the session's
 * table: controls bound by name show and change them through the bindings, while buttons and menu
 * items call handlers directly. Code that fills controls holds a scope of the shared fill guard,
 * so that filling does not send. Once the defaults are loaded, the initial values, the control
 * mode and a full refresh follow in that order, and leaving goes through a single exit path.
 */
#include "main/MainWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>

#include "WindowBindings.h"
#include "app/ParameterHistory.h"
#include "app/Session.h"
#include "detail/LensWindow.h"
#include "detail/MessageWindow.h"
#include "detail/MonitorWindow.h"
#include "detail/PreferencesDialog.h"
#include "detail/ProcessWindow.h"
#include "detail/SetupDialog.h"
#include "detail/StoreSceneDialog.h"
#include "detail/TrafficWindow.h"
#include "main/BlockStatus.h"
#include "main/Shortcuts.h"
#include "main/StatusNotes.h"
#include "widgets/Design.h"
#include "widgets/FramePacing.h"
#include "widgets/SpinButton.h"

namespace orvex::ui {

namespace {

// Picture buttons stacked in a frame, top first.
constexpr int kRibbonW = 48;
// The step of 24 is the height of 22 plus a gap of 2. The fifth button of the shutter group starts
// at 16 + 4 * 24 = 112 and ends at 134, inside its frame of 144.
constexpr int kRibbonH = 22;
constexpr int kRibbonStep = 24;
constexpr int kRibbonTop = 16;

// The index is the number under which the group knows the button, and it is independent of the
// position on screen, which follows from the order in the list.
struct Member {
    int index;
    const char* word;
};

// Stacks the buttons in list order and registers each under its own index, so a group may have
// gaps: the shutter group uses 7, 5, 3, 1 and 0. firstRow leaves rows free at the top, and x
// allows a second column in the same frame. The frame owns the buttons; the array only refers to
// them.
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
    array.setName(QLatin1String(name));
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect geometry) {
    auto* b = new QPushButton(QLatin1String(caption), parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    return b;
}

// The callers in buildControls drop the returned pointer. The parent owns the control, and its
// object name is what remains to find it by, so a name must not be changed on its own.
SpinButton* spin(QWidget* parent, const char* name, QRect geometry) {
    auto* s = new SpinButton(Qt::Vertical, parent);
    s->setObjectName(QLatin1String(name));
    s->setGeometry(geometry);
    return s;
}

}  // namespace

// With WithMainWindow the detail windows exist when the constructor returns. Otherwise their
// pointers are still null at that point, and code that needs them has to go through the accessors
// or withDetailWindows.
MainWindow::MainWindow(Session& session, QWidget* parent, DetailWindows detail)
    : QMainWindow(parent), s_(session) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Orvex-S4 Control"));
    // What follows the line is painted at most once per frame of the screen.
    pacing_ = FramePacing::install();
    setFont(sansFont(9.75));
    buildControls();
    buildMenus();
    // BlockStatus takes a reference to the notes, so they must exist first.
    statusNotes_ = new StatusNotes(statusBar());
    blockStatus_ = new BlockStatus(s_.blocks, s_.fades, statusBar(), *statusNotes_, this);
    buildSafety();

    const bool now = detail == DetailWindows::WithMainWindow;
    // Made with the main window, they keep the order their design gives the windows.
    if (now) {
        lensWindow_ = new LensWindow(s_, fill_, this);
        storeDialog_ = new StoreSceneDialog(s_, this);
        processWindow_ = new ProcessWindow(s_, fill_, this);
    }
    // The two monitors are made in either case, because the session's frame and byte signals are
    // connected to them below and start shows them.
    sendMonitor_ =
        new MonitorWindow(QStringLiteral("Form5"), QStringLiteral("Send Monitor"),
                          QStringLiteral("Label7"), QRect(195, 7305, 4170, 465), 3975, this);
    if (now) {
        setupDialog_ = new SetupDialog(s_, this);
        preferencesDialog_ = new PreferencesDialog(s_, this);
        messageWindow_ = new MessageWindow(this);
    }
    receiveMonitor_ =
        new MonitorWindow(QStringLiteral("Form8"), QStringLiteral("Rec Monitor"),
                          QStringLiteral("Label1"), QRect(4515, 7320, 3960, 465), 3735, this);
    if (now)
        trafficWindow_ = new TrafficWindow(s_, this);
    // The window is asked for at the click and not captured here, since it may not have been made
    // yet.
    connect(trafficItem, &QAction::triggered, this, [this] { trafficWindow()->showWindow(); });
    for (MonitorWindow* monitor : {sendMonitor_, receiveMonitor_}) {
        connect(monitor, &MonitorWindow::doubleClicked, this,
                [this] { trafficWindow()->showWindow(); });
    }

    connect(&s_, &Session::autoSetupAnswered, this, &MainWindow::showAutoResult);
    connect(&s_, &Session::frameSent, sendMonitor_, &MonitorWindow::showBytes);
    connect(&s_, &Session::frameSent, this, [this](const QByteArray& frame) {
        // No reply before the frame and a one-byte reply have crossed the line, counted from
        // its write (those told before this took some of that time).
        const qint64 crossingUs =
            (frame.size() + 1) * 10 * 1'000'000LL / BaudRate(s_.settings.speed);
        // Each byte counts as ten bits. A frame of 7 bytes at 9600 baud gives 8 * 10 * 1,000,000 /
        // 9600 = 8333 microseconds. If 300 have passed since the write, 8033 remain, and these are
        // handed on in nanoseconds.
        const qint64 sinceUs = s_.link.clockMicros() - s_.link.lastSentAt();
        if (pacing_)
            pacing_->lineSent((crossingUs - sinceUs) * 1000);
    });
    connect(&s_, &Session::bytesReceived, receiveMonitor_, &MonitorWindow::showBytes);
    connect(&s_, &Session::linkStateChanged, this, &MainWindow::ShowCondition);
    connect(&s_, &Session::defaultsLoaded, this, &MainWindow::showInitialValues);
    connect(&s_, &Session::autoSetupRequested, this, &MainWindow::showAutoDoing);
    connect(&s_, &Session::settingsChanged, this, &MainWindow::ShowCondition);
    // The control mode is shown before the values, the same order as in showInitialValues.
    connect(&s_, &Session::settingsApplied, this, [this] {
        showControlMode();
        RefreshAll();
    });

    // The handlers use the controls and menu items by pointer, so buildControls and buildMenus
    // must have run before this.
    connectHandlers();
    followTally();
    followDeadCameras();
    buildShortcuts();
    connectSceneFades();
    buildTooltips();
    fitCaptions(this);
    placeWindow(this, 60, 660, 9495, 6585);
    if (now) {
        makeDetailWindows();
    } else {
        // Two triggers lead to the same call. Whichever comes first does the work, and
        // detailWindowsDone_ turns the other into a no-op.
        afterFirstPaint(this, [this] { makeDetailWindows(); });
        // A panel started minimised, or never mapped, has them soon all the same.
        QTimer::singleShot(kDetailWindowsLatestMs, this, [this] { makeDetailWindows(); });
    }
}

// Completes the detail windows once, in both ways of starting. If the constructor made them, only
// the setup dialog's connection and the signal are left to do; if not, the windows are made here
// and brought to the state the main window has reached meanwhile.
void MainWindow::makeDetailWindows() {
    if (detailWindowsDone_)
        return;
    // Set before the work starts, so that a call arriving while the windows are being made returns
    // at once.
    detailWindowsDone_ = true;
    // Made after the start-up's fill, their first values must not go to the camera.
    const FillGuard::Scope filling = fill_.fill();
    QList<QWidget*> fresh;
    // The lens window stands for the whole group, because the constructor makes either all seven
    // windows or none of them. A window added to the group belongs in both places and in the list
    // below.
    if (!lensWindow_) {
        lensWindow_ = new LensWindow(s_, fill_, this);
        storeDialog_ = new StoreSceneDialog(s_, this);
        processWindow_ = new ProcessWindow(s_, fill_, this);
        setupDialog_ = new SetupDialog(s_, this);
        preferencesDialog_ = new PreferencesDialog(s_, this);
        messageWindow_ = new MessageWindow(this);
        trafficWindow_ = new TrafficWindow(s_, this);
        // The list stays empty when the constructor made the windows, which skips the catching up
        // further down.
        fresh = {lensWindow_,        storeDialog_,   processWindow_, setupDialog_,
                 preferencesDialog_, messageWindow_, trafficWindow_};
    }
    // When the setup dialog closes, the main window takes the focus back and comes to the front.
    connect(setupDialog_, &SetupDialog::closed, this, [this] {
        activateWindow();
        raise();
    });
    if (!fresh.isEmpty()) {
        // What the main window's construction did for the windows it made itself.
        shortcuts_->addWindow(lensWindow_);
        // Of the new windows only the lens and process windows take part in the shortcuts, while
        // tooltips and caption fitting go to all of them.
        shortcuts_->addWindow(processWindow_);
        addTooltips(fresh);
        for (QWidget* w : fresh)
            fitCaptions(w);
        // If the defaults were loaded earlier, showInitialValues passed over these windows because
        // they did not exist, so their filling is made up here. If not, it will reach them itself.
        // The camera mode comes last, since it overrides some of the values the two refreshes have
        // just shown.
        if (initialValuesShown_) {
            lensWindow_->showInitialValues();
            processWindow_->showInitialValues();
            lensWindow_->RefreshSub1();
            processWindow_->RefreshSub2();
            ApplyCamMode(w(Scene::CamMode));
        }
    }
    // Emitted in both ways of starting, after the windows are filled, so whoever waits for it
    // finds them complete.
    emit detailWindowsMade();
}

// Runs the function at once if the windows exist, otherwise when they have been made. A caller
// must therefore cope with both an immediate and a later run. If context is destroyed before that,
// the connection goes with it and the function does not run.
void MainWindow::withDetailWindows(QObject* context, std::function<void()> then) {
    if (hasDetailWindows())
        then();
    else
        connect(this, &MainWindow::detailWindowsMade, context, std::move(then));
}

MainWindow::~MainWindow() = default;

// Places every control by fixed coordinates and gives it its object name. Only controls that other
// methods use directly are kept in members; the rest, such as spin buttons and value bars, are
// reachable by name alone.
void MainWindow::buildControls() {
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
    cameraNumberFrame = makeFrame(c, "CamNoFrm", "CAMERA NO", QRect(4, 2, 388, 62), big);
    makeLabel(cameraNumberFrame, memberName("Label9", 0), "NO", QRect(6, 18, 22, 20));
    makeLabel(cameraNumberFrame, memberName("Label9", 1), "I D", QRect(6, 40, 22, 16));
    for (int n = 1; n <= 8; ++n) {
        // The cells are 44 apart and 42 wide. Camera 8 starts at 32 + 7 * 44 = 340 and ends at
        // 382, within the frame's 388.
        const int x = 32 + (n - 1) * 44;
        auto* b = button(cameraNumberFrame, "", "", QRect(x, 16, 42, 22));
        b->setObjectName(memberName("CamSel", n));
        b->setText(QString::number(n));
        b->setFont(sansFont(12));
        cameraButtons.add(n, b);
        auto* id = makeLabel(cameraNumberFrame, memberName("CamIDdsp", n), n >= 3 ? " " : "",
                             QRect(x, 40, 42, 17));
        id->setFrameShape(QFrame::Box);
        // The enabled state doubles as the mark of the camera in use: a disabled label is grey, an
        // enabled one takes the signal colour. All labels start disabled, and showControlMode
        // enables the current one.
        QPalette p = id->palette();
        p.setColor(QPalette::Active, QPalette::WindowText, bgr(0x0000FF));
        p.setColor(QPalette::Inactive, QPalette::WindowText, bgr(0x0000FF));
        p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
        id->setPalette(p);
        id->setEnabled(false);
        cameraIdLabels.add(n, id);
    }

    conditionLabel = makeLabel(c, "Condition", "CONDITION", QRect(396, 4, 227, 16),
                               Qt::AlignRight | Qt::AlignVCenter);
    conditionLabel->setFont(small);

    shutterFrame = makeFrame(c, "ShutterFrm", "SHUTTER", QRect(4, 68, 58, 144), small);
    ribbons(shutterFrame, shutterGroup, "ShutterSel",
            {{7, "EXT"}, {5, "AES"}, {3, "LOCK"}, {1, "PRESET"}, {0, "OFF"}});
    auto* detailFrame = makeFrame(c, "DtlFrm", "DTL", QRect(64, 68, 58, 120), small);
    ribbons(detailFrame, detailGroup, "DtlSel",
            {{3, "HIGH"}, {2, "NORMAL"}, {1, "LOW"}, {0, "OFF"}});

    whiteBalanceFrame = makeFrame(c, "WhiteBalFrm", "WHITE BAL", QRect(124, 68, 112, 96), small);
    ribbons(whiteBalanceFrame, whiteBalanceGroup, "WhiteBalSel",
            {{2, "AUTO"}, {1, "MEMORY"}, {0, "PRESET"}});
    // Starting at row 1 puts 5600K beside MEMORY, at 16 + 24 = 40, and 3200K beside PRESET, at 64.
    // Moving the rows also means moving the three lines below, which meet the buttons at
    // mid-height: 40 + 11 = 51 and 64 + 11 = 75.
    ribbons(whiteBalanceFrame, colourTemperatureGroup, "WhtPresetSel", {{1, "5600K"}, {0, "3200K"}},
            59, SSRibbon::Look::Standard, 1);
    // The preset colour temperatures hang off the PRESET button.
    makeLine(whiteBalanceFrame, "Line6", QRect(53, 75, 6, 1));
    makeLine(whiteBalanceFrame, "Line7", QRect(56, 51, 1, 24));
    makeLine(whiteBalanceFrame, "Line8", QRect(56, 51, 3, 1));

    auto* cameraModeFrame = makeFrame(c, "CamModeFrm", "CAM MODE", QRect(238, 68, 66, 72), small);
    ribbons(cameraModeFrame, cameraModeGroup, "CamModeSel", {{1, "AUTO"}, {0, "MANUAL"}}, 9,
            SSRibbon::Look::CamMode);
    irisModeFrame = makeFrame(c, "IrisSwFrm", "IRIS", QRect(306, 68, 58, 72), small);
    ribbons(irisModeFrame, irisModeGroup, "IrisSel", {{1, "REMOTE"}, {2, "AUTO"}});
    auto* contrastFrame = makeFrame(c, "ContrastFrm", "CONTRAST", QRect(366, 68, 66, 72), small);
    ribbons(contrastFrame, contrastGroup, "ContrastSel", {{1, "ON"}, {0, "OFF"}}, 9);
    auto* outputFrame = makeFrame(c, "BarcamFrm", "BAR/CAM", QRect(434, 68, 58, 72), small);
    ribbons(outputFrame, outputGroup, "BarcamSel", {{1, "BAR"}, {0, "CAM"}});

    gainSwitchFrame = makeFrame(c, "GainSwFrm", "GAIN", QRect(496, 22, 127, 100), small);
    ribbons(gainSwitchFrame, gainSwitchGroup, "GainSel", {{2, "MAX"}, {1, "HIGH"}, {0, "NORMAL"}});
    auto* maxGainLabel = makeLabel(gainSwitchFrame, "GainMaxDsp", "18dB", QRect(56, 18, 40, 18),
                                   Qt::AlignRight | Qt::AlignVCenter);
    auto* highGainLabel = makeLabel(gainSwitchFrame, "GainHighDsp", "9dB", QRect(56, 42, 40, 18),
                                    Qt::AlignRight | Qt::AlignVCenter);
    maxGainLabel->setFont(small);
    highGainLabel->setFont(small);
    spin(gainSwitchFrame, "GainMaxAdj", QRect(102, 14, 18, 24));
    spin(gainSwitchFrame, "GainHighAdj", QRect(102, 40, 18, 24));
    makeLine(gainSwitchFrame, "Line2", QRect(53, 27, 4, 1));
    makeLine(gainSwitchFrame, "Line3", QRect(96, 27, 6, 1));
    makeLine(gainSwitchFrame, "Line4", QRect(53, 51, 4, 1));
    makeLine(gainSwitchFrame, "Line5", QRect(96, 51, 6, 1));

    agcFrame = makeFrame(c, "AgcFrm", "AGC", QRect(238, 144, 124, 90), small);
    ribbons(agcFrame, agcGroup, "AgcSel", {{2, "ON"}, {1, "MANUAL"}, {0, "OFF"}});
    QLabel* agcLimitCaption = makeLabel(agcFrame, "AgcLimitRem", "AGC Limit", QRect(55, 16, 66, 16),
                                        Qt::AlignLeft | Qt::AlignVCenter);
    agcLimitCaption->setFont(arialFont(9.75));
    auto* agcLimitLabel = makeLabel(agcFrame, "AgcLimitDsp", "18dB", QRect(56, 44, 38, 18),
                                    Qt::AlignRight | Qt::AlignVCenter);
    agcLimitLabel->setFont(small);
    spin(agcFrame, "AgcLimitAdj", QRect(97, 40, 18, 26));
    makeLine(agcFrame, "Line1", QRect(56, 34, 58, 1));
    makeLine(agcFrame, "Line14", QRect(53, 27, 3, 1));

    auto* autoSetupFrame = makeFrame(c, "AutoFrm", "AUTO", QRect(366, 144, 126, 70), small);
    autoWhiteButton = button(autoSetupFrame, "AutoWhite", "WHITE", QRect(6, 18, 56, 22));
    autoShadingButton = button(autoSetupFrame, "AutoShad", "SHAD", QRect(64, 18, 56, 22));
    autoBlackButton = button(autoSetupFrame, "AutoBlack", "BLACK", QRect(6, 42, 56, 22));

    lensWindowButton = button(c, "Sub1", "SUB1", QRect(4, 238, 58, 22));
    processWindowButton = button(c, "Sub2", "SUB2", QRect(66, 238, 58, 22));

    // Scene memory, placed as designed.
    auto* sceneFrame = makeFrame(c, "SceneFrm", "SCENE FILE", QRect(4, 264, 217, 105), big);
    // Left edges in the units of twRect, 720 apart. With buttons 615 wide, 105 stay free between
    // neighbours.
    const int sceneLefts[] = {240, 960, 1680, 2400};
    for (int n = 1; n <= 4; ++n) {
        auto* b = new SSRibbon(QString::number(n), SSRibbon::Look::Scene, sceneFrame);
        b->setObjectName(memberName("LoadScene", n));
        b->setGeometry(twRect(sceneLefts[n - 1], 480, 615, 375));
        sceneGroup.add(n, b);
    }
    presetButton = button(sceneFrame, "Command1", "PRESET", twRect(240, 1080, 855, 375));
    clearButton = button(sceneFrame, "SceneClear", "CLEAR", twRect(1200, 1080, 855, 375));
    storeButton = button(sceneFrame, "SceneStore", "STORE", twRect(2160, 1080, 855, 375));
    for (QPushButton* b : {presetButton, clearButton, storeButton})
        b->setFont(small);
    editMarkLabel = makeLabel(sceneFrame, "EditDsp", "Active ! !", twRect(2040, 200, 975, 220));
    setColours(editMarkLabel, bgr(0x0000FF), Qt::black);
    editMarkLabel->setFont(small);
    // Hidden until the parameter service reports an edit. Its editMarkChanged signal, connected in
    // connectHandlers, then drives the visibility.
    editMarkLabel->hide();
    // The fade time of the scene buttons, in the strip beside the frame's caption that the
    // design leaves free; 0 keeps the designed jump.
    fadeTimeField = new QDoubleSpinBox(sceneFrame);
    fadeTimeField->setObjectName(QStringLiteral("SceneFadeTime"));
    fadeTimeField->setGeometry(QRect(96, 12, 38, 17));
    fadeTimeField->setFont(small);
    fadeTimeField->setButtonSymbols(QAbstractSpinBox::NoButtons);
    fadeTimeField->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The field counts in seconds and the engine's limit in milliseconds, hence the division. One
    // decimal allows steps of 100 ms when typing, while a single step moves by 500 ms.
    fadeTimeField->setRange(0.0, FadeEngine::kMaxMs / 1000.0);
    fadeTimeField->setDecimals(1);
    fadeTimeField->setSingleStep(0.5);
    fadeTimeField->setSuffix(QStringLiteral(" s"));
    fadeTimeField->setAccessibleName(tr("Fade time"));

    // Value bars: master black, master gain, iris.
    auto barFrame = [&](const char* frameName, const char* caption, const char* labelName,
                        const char* barName, const char* lineName, int x) {
        // The three frames differ only in names, caption and position. They are 44 wide and 46
        // apart, so a gap of 2 remains. The short line marks the middle of the bar: 34 + 110 / 2 =
        // 89.
        QGroupBox* frame = makeFrame(c, frameName, caption, QRect(x, 238, 44, 150), small);
        makeLabel(frame, labelName, "0", QRect(4, 16, 36, 16))->setFont(big);
        valueBar(frame, barName, QRect(13, 34, 18, 110));
        makeLine(frame, lineName, QRect(4, 89, 8, 1));
        return frame;
    };
    barFrame("MblkFrm", "M.BLK", "Label6", "VScroll1", "Line9", 226);
    barFrame("GainValFrm", "GAIN", "Label7", "VScroll2", "Line11", 272);
    barFrame("IrisValFrm", "IRIS", "Label8", "VScroll3", "Line10", 318);

    // Paint: red and blue blacks and gains.
    paintFrame = makeFrame(c, "PaintFrm", "PAINT", QRect(364, 238, 259, 150), big);
    auto* paintBlackFrame =
        makeFrame(paintFrame, "PaintBlackFrm", "BLACK", QRect(4, 16, 124, 130), small);
    redBlackLabel = makeLabel(paintBlackFrame, "BlackRDsp", "0", QRect(8, 16, 50, 16));
    blueBlackLabel = makeLabel(paintBlackFrame, "BlackBDsp", "0", QRect(66, 16, 50, 16));
    setColours(redBlackLabel, bgr(0x0000C0), Qt::white);
    setColours(blueBlackLabel, bgr(0xC00000), Qt::white);
    valueBar(paintBlackFrame, "VScroll6", QRect(24, 36, 18, 88));
    valueBar(paintBlackFrame, "VScroll7", QRect(82, 36, 18, 88));
    // This line crosses both bars at mid-height, 36 + 88 / 2 = 80, as Line15 does in the gain
    // frame.
    makeLine(paintBlackFrame, "Line13", QRect(4, 80, 116, 1));
    auto* paintGainFrame =
        makeFrame(paintFrame, "PaintGainFrm", "GAIN", QRect(131, 16, 124, 130), small);
    redGainLabel = makeLabel(paintGainFrame, "GainRDsp", "0", QRect(8, 16, 50, 16));
    blueGainLabel = makeLabel(paintGainFrame, "GainBDsp", "0", QRect(66, 16, 50, 16));
    setColours(redGainLabel, bgr(0x0000FF), Qt::white);
    setColours(blueGainLabel, bgr(0xFF0000), Qt::white);
    valueBar(paintGainFrame, "VScroll4", QRect(24, 36, 18, 88));
    valueBar(paintGainFrame, "VScroll5", QRect(82, 36, 18, 88));
    makeLine(paintGainFrame, "Line15", QRect(4, 80, 116, 1));
    for (QLabel* l : {redBlackLabel, blueBlackLabel, redGainLabel, blueGainLabel})
        l->setFont(big);

    makeLine(c, "Line12", QRect(496, 126, 127, 1));

    // Design-time states; the first refresh overwrites them.
    cameraModeGroup(0)->setChecked(true);
    shutterGroup(0)->setChecked(true);
    contrastGroup(0)->setChecked(true);
    outputGroup(0)->setChecked(true);
    detailGroup(2)->setChecked(true);
    agcGroup(0)->setChecked(true);
    gainSwitchGroup(0)->setChecked(true);
    colourTemperatureGroup(0)->setChecked(true);
    irisModeGroup(2)->setChecked(true);
    // Like the settings above, this happens before connectHandlers has run, so pressing scene 1
    // here recalls nothing.
    sceneGroup(1)->setChecked(true);

    // The minimum size comes from the controls already placed, so this has to stay at the end; a
    // control added after it would not be counted.
    const QPoint corner = central->childrenRect().bottomRight();
    central->setMinimumSize(corner.x() + 4, corner.y() + 4);
}

// The object names are identifiers separate from the captions, so a caption can be reworded or
// translated without changing a name. The ampersand marks the letter that works with Alt.
void MainWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setFont(sansFont(9.75));
    fileMenu = bar->addMenu(QStringLiteral("&File  "));
    fileMenu->setObjectName(QStringLiteral("Filie"));
    loadItem = fileMenu->addAction(QStringLiteral("&Load "));
    saveItem = fileMenu->addAction(QStringLiteral("&Save"));
    // The panel's own preferences, beside the files; Exit stays last.
    preferencesItem = fileMenu->addAction(QStringLiteral("&Preferences..."));
    preferencesItem->setObjectName(QStringLiteral("preferencesItem"));
    trafficItem = fileMenu->addAction(QStringLiteral("&Traffic..."));
    trafficItem->setObjectName(QStringLiteral("trafficItem"));
    fileMenu->addSeparator();
    exitItem = fileMenu->addAction(QStringLiteral("E&xit"));
    cameraMenu = bar->addMenu(QStringLiteral("&Camera  "));
    cameraMenu->setObjectName(QStringLiteral("CameraFile"));
    readItem = cameraMenu->addAction(QStringLiteral("&Read   "));
    writeItem = cameraMenu->addAction(QStringLiteral("&Write"));
    setItem = cameraMenu->addAction(QStringLiteral("&Set"));
    // Setup and Help are actions on the bar itself and run at the click, without opening a menu.
    setupItem = bar->addAction(QStringLiteral("&Setup  "));
    helpItem = bar->addAction(QStringLiteral("&Help"));
    loadItem->setObjectName(QStringLiteral("Load"));
    saveItem->setObjectName(QStringLiteral("Save"));
    exitItem->setObjectName(QStringLiteral("END"));
    readItem->setObjectName(QStringLiteral("BlockRead"));
    writeItem->setObjectName(QStringLiteral("BlockWrite"));
    setItem->setObjectName(QStringLiteral("MemorySet"));
    setupItem->setObjectName(QStringLiteral("Setup"));
    helpItem->setObjectName(QStringLiteral("Help"));
}

// Connects what the operator can press. Controls that carry a value have no connection of their
// own here: the bindings serve them from the table of rows, and afterShown adds the rules that
// depend on a shown value.
void MainWindow::connectHandlers() {
    const BindingTable rows = MainWindowBindings();
    bindings_ = new ControlBindings(s_, fill_, centralWidget(), rows.first, rows.last, this);
    bindings_->setAfterShown([this](const Binding& row, Origin o) { afterShown(row, o); });
    connect(&s_.parameters, &ParameterService::editMarkChanged, editMarkLabel, &QLabel::setVisible);
    connect(
        &s_.parameters, &ParameterService::changed, this,
        [this](EntryRef p, int cam, const ParameterValue&, Origin origin) {
            // Only camera IDs matter here. Changes that come from a refresh or a file are left
            // out, while any other origin renews the label of the camera concerned at once.
            if (p == EntryRef::cameraId() && origin != Origin::Refresh && origin != Origin::File)
                showCameraId(cam);
        });
    sceneGroup.onClick([this](int i) { recallScene(i); });
    for (int n : cameraButtons.indices()) {
        connect(cameraButtons(n), &QPushButton::clicked, this, [this, n] {
            chooseCamera(n);
            // The click toggled the button itself; the chosen camera decides what is pressed.
            markChosenCamera();
        });
    }
    connect(lensWindowButton, &QPushButton::clicked, this, &MainWindow::showLensWindow);
    connect(processWindowButton, &QPushButton::clicked, this, &MainWindow::showProcessWindow);
    connect(autoWhiteButton, &QPushButton::clicked, this, &MainWindow::startAutoWhite);
    connect(autoBlackButton, &QPushButton::clicked, this, &MainWindow::startAutoBlack);
    connect(autoShadingButton, &QPushButton::clicked, this, &MainWindow::startAutoShading);
    connect(presetButton, &QPushButton::clicked, this, &MainWindow::presetScene);
    connect(clearButton, &QPushButton::clicked, this, &MainWindow::clearScene);
    connect(storeButton, &QPushButton::clicked, this, &MainWindow::openStoreDialog);
    connect(loadItem, &QAction::triggered, this, &MainWindow::loadFile);
    connect(saveItem, &QAction::triggered, this, &MainWindow::saveFile);
    connect(exitItem, &QAction::triggered, this, &MainWindow::exitPanel);
    connect(readItem, &QAction::triggered, this, &MainWindow::readFromCamera);
    connect(writeItem, &QAction::triggered, this, &MainWindow::writeToCamera);
    connect(setItem, &QAction::triggered, this, &MainWindow::storeInCamera);
    connect(setupItem, &QAction::triggered, this, &MainWindow::showSetup);
    connect(helpItem, &QAction::triggered, this, &MainWindow::showHelp);
    connect(preferencesItem, &QAction::triggered, this, &MainWindow::showPreferences);
}

// Returns a reference into the table, so an assignment changes the working set directly and sends
// nothing by itself. The camera is the one current at the call; a reference kept across a change
// of camera still points at the old one.
qint16& MainWindow::w(Scene entry) {
    return s_.table.work(entry, s_.currentCamera);
}

// The monitors are shown before the session starts, so they are already on screen for the first
// frames.
void MainWindow::start() {
    sendMonitor_->show();
    receiveMonitor_->show();
    s_.start();
}

// Runs when the session has loaded its defaults. The flag tells makeDetailWindows that windows
// made later have to catch up on their own.
void MainWindow::showInitialValues() {
    initialValuesShown_ = true;
    ShowCondition();
    // Detail windows still to be made are filled as they are made.
    if (lensWindow_)
        lensWindow_->showInitialValues();
    showControlMode();
    if (processWindow_)
        processWindow_->showInitialValues();
    // The refresh comes last, so that the values in the table have the final word over what the
    // calls above have put on screen.
    RefreshAll();
}

void MainWindow::ShowCondition() {
    conditionLabel->setText(s_.conditionLine());
}

// The session must change its mode first, because showControlMode asks it for the rules that now
// hold.
void MainWindow::ApplyControlMode() {
    s_.applyControlMode();
    showControlMode();
}

// Reads the rules and changes only what is shown, so it can be called again at any time. Reading
// and comparing depend on the blockRead rule, matching on the camera selection.
void MainWindow::showControlMode() {
    const ControlModeRules rules = s_.rules();
    const int camNo = s_.table.chosenCamera;
    if (rules.cameraSelection) {
        cameraNumberFrame->setEnabled(true);
        // A number without a label gives nullptr, so the lookup is checked before use.
        if (QLabel* id = cameraIdLabels(s_.currentCamera))
            id->setEnabled(true);
    } else {
        cameraNumberFrame->setEnabled(false);
        if (QLabel* id = cameraIdLabels(camNo))
            id->setEnabled(false);
    }
    readItem->setEnabled(rules.blockRead);
    compareItem->setEnabled(rules.blockRead);
    matchItem->setEnabled(rules.cameraSelection);
    history_->followCamera();
    showUnconfirmed();
    markChosenCamera();
}

// Returns true once the panel has ended. Two answers can stop it, the one about unsaved scenes and
// the one about leaving; either returns false before the port or any window has been touched. A
// call after the end returns true without asking again.
bool MainWindow::exitPanel() {
    if (ended_)
        return true;
    if (!saveScenesFirst(AppTitle()))
        return false;
    if (s_.prompter().MsgBox(QStringLiteral("Exit PC control ?"), Prompter::Question, AppTitle()) !=
        Prompter::Ok) {
        return false;
    }
    // Set before the windows are hidden, so a close event that arrives from here on is accepted
    // without a second question.
    ended_ = true;
    s_.ClosePort();
    s_.shutDownLink();
    for (QWidget* w :
         std::initializer_list<QWidget*>{lensWindow_, storeDialog_, processWindow_, sendMonitor_,
                                         setupDialog_, messageWindow_, receiveMonitor_}) {
        // Detail windows may not have been made yet when the operator leaves early, so the
        // pointers are checked.
        if (w)
            w->hide();
    }
    hide();
    // The callback is optional and comes last, when the link is shut down and the windows are
    // hidden.
    if (onExit)
        onExit();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window's close box asks the same question as File, Exit.
    if (ended_ || exitPanel()) {
        event->accept();
    } else {
        // Ignoring the event keeps the window open after the operator has declined.
        event->ignore();
    }
}

void MainWindow::showLensWindow() {
    // The accessor is used and not the member, which stays null until the detail windows have been
    // made.
    bringToFront(lensWindow());
}

void MainWindow::showProcessWindow() {
    bringToFront(processWindow());
}

}  // namespace orvex::ui
