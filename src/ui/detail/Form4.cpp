/*
 * Builds the window for shading, genlock and six two-way switches, and connects its controls to
 * the session's parameters through a ControlBindings object. The shading columns and the switches
 * are laid out from small local tables, so names, captions and button indexes belong together row
 * by row. Form_Load makes the first refresh and RefreshSub2 the later ones. The camera mode comes
 * in through applyCameraMode, which touches only the gamma switch.
 */
#include "detail/Form4.h"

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

void option(QWidget* frame, OptionArray<QRadioButton>& array, const char* name, int index,
            const char* caption, int y) {
    auto* b = new QRadioButton(QLatin1String(caption), frame);
    b->setObjectName(memberName(QLatin1String(name), index));
    b->setGeometry(6, y, 66, 18);
    array.add(index, b);
    array.setName(QLatin1String(name));
}

}  // namespace

Form4::Form4(Session& session, FillGuard& guard, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session), guard_(guard) {
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Orvex Control Sub2"));
    setColours(this, lightGrey(), Qt::black);
    styleFrames(this, lightGrey());
    const QFont font = sansFont(9.75);
    const QFont small = sansFont(8.25);
    setFont(font);

    // Shading: left column.
    Frame8 = makeFrame(this, "Frame8", "SHADING ", QRect(4, 4, 140, 238), font);
    Frame9 = makeFrame(Frame8, "Frame9", "AUTO MODE", QRect(6, 16, 128, 58), small);
    option(Frame9, SModeCont, "SModeCont", 1, "COLOR", 16);
    option(Frame9, SModeCont, "SModeCont", 0, "LUMI", 34);
    // Frame9 has the small font, and a child takes its parent's font unless it is given its own.
    for (QRadioButton* b : SModeCont.members())
        b->setFont(font);
    Frame10 = makeFrame(Frame8, "Frame10", "MANUAL", QRect(6, 78, 128, 154), small);
    struct Row {
        const char* letterName;
        const char* letter;
        const char* valueName;
        const char* barName;
        unsigned bg, fg;
    };
    // Colours are written with red in the lowest byte: 0x0000FF is red and 0xFF0000 is blue.
    const Row rows[] = {{"Label7", "R", "ShdRvalue", "VScroll1", 0x0000FF, 0xFFFFFF},
                        {"Label9", "G", "ShdGvalue", "VScroll2", 0x00FF00, 0x000000},
                        {"Label11", "B", "ShdBvalue", "VScroll3", 0xFF0000, 0xFFFFFF}};
    QLabel* values[3];
    QScrollBar* bars[3];
    for (int i = 0; i < 3; ++i) {
        // The columns start at 6, 46 and 86. The bar is 18 wide under a label of 36, so x + 9
        // centres it.
        const int x = 6 + i * 40;
        makeLabel(Frame10, rows[i].letterName, rows[i].letter, QRect(x, 16, 36, 14))->setFont(font);
        values[i] = makeLabel(Frame10, rows[i].valueName, "0", QRect(x, 32, 36, 16));
        values[i]->setFont(font);
        setColours(values[i], bgr(rows[i].bg), bgr(rows[i].fg));
        bars[i] = valueBar(Frame10, rows[i].barName, -128, 127, QRect(x + 9, 52, 18, 96));
    }
    // The order of rows decides which member gets which control, so R, G and B must stay in this
    // order.
    ShdRvalue = values[0], ShdGvalue = values[1], ShdBvalue = values[2];
    VScroll1 = bars[0], VScroll2 = bars[1], VScroll3 = bars[2];

    // Genlock: second column.
    Frame7 = makeFrame(this, "Frame7", "GEN LOCK", QRect(148, 4, 178, 238), font);
    makeLabel(Frame7, "Label1", "H PHASE", QRect(4, 18, 56, 14))->setFont(small);
    HPvalue = makeLabel(Frame7, "HPvalue", "0", QRect(8, 34, 48, 16));
    VScroll4 = valueBar(Frame7, "VScroll4", -128, 127, QRect(23, 54, 18, 176));
    makeLine(Frame7, "Line1", QRect(62, 18, 1, 212));
    makeLabel(Frame7, "Label3", "SC COARSE", QRect(64, 18, 110, 14))->setFont(small);
    ScCvalue = makeLabel(Frame7, "ScCvalue", "0", QRect(76, 36, 40, 16));
    Spin2 = new SpinButton(Qt::Vertical, Frame7);
    Spin2->setObjectName(QStringLiteral("Spin2"));
    Spin2->setGeometry(126, 32, 18, 26);
    makeLine(Frame7, "Line2", QRect(64, 64, 110, 1));
    makeLabel(Frame7, "Label5", "SC FINE", QRect(64, 70, 110, 14))->setFont(small);
    ScFvalue = makeLabel(Frame7, "ScFvalue", "0", QRect(96, 86, 48, 16));
    VScroll5 = valueBar(Frame7, "VScroll5", -128, 127, QRect(111, 106, 18, 124));

    // Switches: two columns of stacked frames.
    struct Switch {
        // Address of the window's member, since the frame itself is made only in the loop below.
        QGroupBox** frame;
        const char* name;
        const char* caption;
        OptionArray<QRadioButton>* array;
        const char* arrayName;
        // Index of the upper button; the lower one gets 1 - topIndex, so it must be 0 or 1. GAMMA
        // has ON at 0 and OFF at 1, while G ON SYNC has ON at 1 and OFF at 0.
        int topIndex;
        const char* top;
        const char* bottom;
    };
    const Switch switches[] = {
        {&Frame1, "Frame1", "GAMMA", &GammaCont, "GammaCont", 0, "ON", "OFF"},
        {&Frame2, "Frame2", "KNEE", &KneeCont, "KneeCont", 0, "ON", "OFF"},
        {&Frame3, "Frame3", "WHITE CLIP", &WhtClipCont, "WhtClipCont", 0, "ON", "OFF"},
        {&Frame4, "Frame4", "G ON SYNC", &GSyncCont, "GSyncCont", 1, "ON", "OFF"},
        {&Frame5, "Frame5", "GL IN IMP", &GlInCont, "GlInCont", 1, "HIGH", "75ohm"},
        {&Frame6, "Frame6", "FLD/FRM", &FldCont, "FldCont", 1, "FRM", "FLD"},
    };
    for (int i = 0; i < 6; ++i) {
        const Switch& sw = switches[i];
        // Three frames to a column: i = 4 gives x 406 and y 4 + 1 * 68 = 72.
        const QRect r(i < 3 ? 330 : 406, 4 + (i % 3) * 68, 74, 64);
        *sw.frame = makeFrame(this, sw.name, sw.caption, r, font);
        option(*sw.frame, *sw.array, sw.arrayName, sw.topIndex, sw.top, 18);
        option(*sw.frame, *sw.array, sw.arrayName, 1 - sw.topIndex, sw.bottom, 38);
    }

    Command1 = new QPushButton(QStringLiteral("Exit"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setFont(systemFont(13.5));
    Command1->setGeometry(406, 210, 74, 32);

    const BindingTable bound = ProcessWindowBindings();
    bindings_ = new ControlBindings(s_, guard_, this, bound.first, bound.last, this);
    connect(Command1, &QPushButton::clicked, this, &Form4::Command1_Click);

    fitCaptions(this);
    placeWindow(this, 1500, 2145, 7335, 4125);
}

void Form4::Form_Load() {
    bindings_->refresh(true);
}

void Form4::RefreshSub2() {
    bindings_->refresh();
}

void Form4::applyCameraMode(int mode) {
    // Holds until the method returns and uses the guard that bindings_ also got, so the selections
    // below count as filling and not as the operator's choice.
    const FillGuard::Scope filling = guard_.fill();
    if (mode == 0) {
        Frame1->setEnabled(true);
        // Mode 1 shows ON without writing the table, so the stored setting is still there to bring
        // back: with GammaSw at 1 the switch goes to ON in mode 1 and returns to OFF here. Modes
        // other than 0 and 1 change nothing.
        GammaCont.select(s_.table.at(Cam::GammaSw, s_.CurCam));
    } else if (mode == 1) {
        GammaCont.select(0);
        Frame1->setEnabled(false);
    }
}

void Form4::Command1_Click() {
    hide();
}

}  // namespace orvex::ui
