/*
 * Lays out the window for shading, genlock and six two-way switches at fixed pixel positions, and
 * ties the controls to the session's parameters. Each control gets an object name, by which the
 * binding table finds it, so names and table must agree. ControlBindings carries the values in
 * general; gamma alone has an extra rule here, since what it shows depends on the camera mode.
 * That rule runs after a refresh and whenever the mode changes.
 */
#include "detail/ProcessWindow.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>

#include "WindowBindings.h"
#include "app/Session.h"
#include "model/Display.h"
#include "widgets/Design.h"
#include "widgets/SpinButton.h"

namespace orvex::ui {

namespace {

// Adds one radio button to a frame and to its array. Radio buttons under the same parent exclude
// one another, so each pair needs a frame of its own. The index is the button's number in the
// array and part of its object name; it is independent of the position y, as in the shading mode,
// where 1 stands above 0.
void option(QWidget* frame, OptionArray<QRadioButton>& array, const char* name, int index,
            const char* caption, int y) {
    auto* b = new QRadioButton(QLatin1String(caption), frame);
    b->setObjectName(memberName(QLatin1String(name), index));
    b->setGeometry(6, y, 66, 18);
    array.add(index, b);
    array.setName(QLatin1String(name));
}

}  // namespace

ProcessWindow::ProcessWindow(Session& session, FillGuard& guard, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session), guard_(guard) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Orvex Control Sub2"));
    setColours(this, lightGrey(), Qt::black);
    styleFrames(this, lightGrey());
    const QFont font = sansFont(9.75);
    const QFont small = sansFont(8.25);
    setFont(font);

    // Shading: left column.
    auto* shadingFrame = makeFrame(this, "Frame8", "SHADING ", QRect(4, 4, 140, 238), font);
    auto* autoShadingFrame =
        makeFrame(shadingFrame, "Frame9", "AUTO MODE", QRect(6, 16, 128, 58), small);
    option(autoShadingFrame, shadingModeGroup, "SModeCont", 1, "COLOR", 16);
    option(autoShadingFrame, shadingModeGroup, "SModeCont", 0, "LUMI", 34);
    for (QRadioButton* b : shadingModeGroup.members())
        b->setFont(font);
    auto* manualShadingFrame =
        makeFrame(shadingFrame, "Frame10", "MANUAL", QRect(6, 78, 128, 154), small);
    struct Row {
        const char* letterName;
        const char* letter;
        const char* valueName;
        const char* barName;
        unsigned bg, fg;
    };
    // The colours are written blue, green, red from the high byte down, as bgr takes them:
    // 0x0000FF is the red behind R, 0xFF0000 the blue behind B.
    const Row rows[] = {{"Label7", "R", "ShdRvalue", "VScroll1", 0x0000FF, 0xFFFFFF},
                        {"Label9", "G", "ShdGvalue", "VScroll2", 0x00FF00, 0x000000},
                        {"Label11", "B", "ShdBvalue", "VScroll3", 0xFF0000, 0xFFFFFF}};
    for (int i = 0; i < 3; ++i) {
        // The columns start at 6, 46 and 86. Each is 36 wide, so the bar of 18 is centred by an
        // inset of 9.
        const int x = 6 + i * 40;
        makeLabel(manualShadingFrame, rows[i].letterName, rows[i].letter, QRect(x, 16, 36, 14))
            ->setFont(font);
        QLabel* value = makeLabel(manualShadingFrame, rows[i].valueName, "0", QRect(x, 32, 36, 16));
        value->setFont(font);
        setColours(value, bgr(rows[i].bg), bgr(rows[i].fg));
        valueBar(manualShadingFrame, rows[i].barName, QRect(x + 9, 52, 18, 96));
    }

    // Genlock: second column.
    auto* genlockFrame = makeFrame(this, "Frame7", "GEN LOCK", QRect(148, 4, 178, 238), font);
    makeLabel(genlockFrame, "Label1", "H PHASE", QRect(4, 18, 56, 14))->setFont(small);
    makeLabel(genlockFrame, "HPvalue", "0", QRect(8, 34, 48, 16));
    valueBar(genlockFrame, "VScroll4", QRect(23, 54, 18, 176));
    makeLine(genlockFrame, "Line1", QRect(62, 18, 1, 212));
    makeLabel(genlockFrame, "Label3", "SC COARSE", QRect(64, 18, 110, 14))->setFont(small);
    makeLabel(genlockFrame, "ScCvalue", "0", QRect(76, 36, 40, 16));
    auto* scCoarseSpin = new SpinButton(Qt::Vertical, genlockFrame);
    scCoarseSpin->setObjectName(QStringLiteral("Spin2"));
    scCoarseSpin->setGeometry(126, 32, 18, 26);
    makeLine(genlockFrame, "Line2", QRect(64, 64, 110, 1));
    makeLabel(genlockFrame, "Label5", "SC FINE", QRect(64, 70, 110, 14))->setFont(small);
    makeLabel(genlockFrame, "ScFvalue", "0", QRect(96, 86, 48, 16));
    valueBar(genlockFrame, "VScroll5", QRect(111, 106, 18, 124));

    // Switches: two columns of stacked frames.
    struct Switch {
        QGroupBox** frame;
        const char* name;
        const char* caption;
        OptionArray<QRadioButton>* array;
        const char* arrayName;
        int topIndex;
        const char* top;
        const char* bottom;
    };
    QGroupBox *gammaFrame, *kneeFrame, *whiteClipFrame, *gOnSyncFrame, *genlockInputFrame,
        *readoutFrame;
    // The number after the array name is the index of the upper button; the lower one gets the
    // other of 0 and 1. ON is therefore 0 for gamma, knee and white clip, but 1 for G ON SYNC.
    // Swapping the two would reverse the meaning of the stored value.
    const Switch switches[] = {
        {&gammaFrame, "Frame1", "GAMMA", &gammaGroup, "GammaCont", 0, "ON", "OFF"},
        {&kneeFrame, "Frame2", "KNEE", &kneeGroup, "KneeCont", 0, "ON", "OFF"},
        {&whiteClipFrame, "Frame3", "WHITE CLIP", &whiteClipGroup, "WhtClipCont", 0, "ON", "OFF"},
        {&gOnSyncFrame, "Frame4", "G ON SYNC", &gOnSyncGroup, "GSyncCont", 1, "ON", "OFF"},
        {&genlockInputFrame, "Frame5", "GL IN IMP", &genlockInputGroup, "GlInCont", 1, "HIGH",
         "75ohm"},
        {&readoutFrame, "Frame6", "FLD/FRM", &readoutGroup, "FldCont", 1, "FRM", "FLD"},
    };
    for (int i = 0; i < 6; ++i) {
        const Switch& sw = switches[i];
        // Entries 0 to 2 fill the left column and 3 to 5 the right. Entry 4, for example, lands at
        // x 406 and y 4 + 1 * 68 = 72; a height of 64 leaves a gap of 4.
        const QRect r(i < 3 ? 330 : 406, 4 + (i % 3) * 68, 74, 64);
        *sw.frame = makeFrame(this, sw.name, sw.caption, r, font);
        option(*sw.frame, *sw.array, sw.arrayName, sw.topIndex, sw.top, 18);
        option(*sw.frame, *sw.array, sw.arrayName, 1 - sw.topIndex, sw.bottom, 38);
    }

    auto* exitButton = new QPushButton(QStringLiteral("Exit"), this);
    exitButton->setObjectName(QStringLiteral("Command1"));
    exitButton->setFont(systemFont(13.5));
    exitButton->setGeometry(406, 210, 74, 32);

    // Made only after all the controls exist and have their names, since the bindings look them up
    // by name.
    const BindingTable bound = ProcessWindowBindings();
    bindings_ = new ControlBindings(s_, guard_, this, bound.first, bound.last, this);
    // Whoever changes the camera mode and however (a scene recall refreshes only the main
    // window), this window shows what it means for gamma.
    connect(&s_.parameters, &ParameterService::changed, this,
            [this](EntryRef p, int, const ParameterValue&, Origin) {
                if (p == EntryRef(Scene::CamMode))
                    showCameraMode();
            });
    // Exit hides the window without destroying it, so the connection above goes on keeping gamma
    // up to date.
    connect(exitButton, &QPushButton::clicked, this, &QWidget::hide);

    fitCaptions(this);
    placeWindow(this, 1500, 2145, 7335, 4125);
}

void ProcessWindow::showInitialValues() {
    bindings_->refresh(true);
}

// The mode's rule comes second, so that it has the last word over whatever the general refresh put
// into the gamma switch.
void ProcessWindow::RefreshSub2() {
    bindings_->refresh();
    showCameraMode();
}

// Selects the gamma button by camera mode and leaves the stored parameter alone. With GammaSw at 1
// the window shows OFF in mode 0, ON in mode 1, and OFF again on return to mode 0. Any other mode
// leaves the selection as it is.
void ProcessWindow::showCameraMode() {
    // Held until the method returns, so that the selection counts as filling the window and not as
    // the operator's choice.
    const FillGuard::Scope filling = guard_.fill();
    const int mode = s_.parameters.number(Scene::CamMode);
    if (mode == 0) {
        gammaGroup.select(s_.parameters.number(Cam::GammaSw));
    } else if (mode == 1) {
        gammaGroup.select(0);
    }
}

}  // namespace orvex::ui
