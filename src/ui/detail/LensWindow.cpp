/*
 * Builds a window of iris, lens, title and shutter controls and ties them to the session's
 * parameters. build() gives the controls their object names and then creates the ControlBindings,
 * whose rows connect them to parameters and which also do the refreshing. Two things are handled
 * here by hand: the ID and title texts, which go out only with their Ok buttons, and the lock-scan
 * bar, whose moves pass through a filter that steps over a gap in its range.
 */
#include "detail/LensWindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include "WindowBindings.h"
#include "app/Session.h"
#include "model/Display.h"
#include "widgets/Design.h"
#include "widgets/SpinButton.h"

namespace orvex::ui {

namespace {

// The same name serves the single buttons, combined with their index, and the group as a whole, so
// each call for a group sets the group's name again. All calls for one group must therefore pass
// the same name.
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

// A frame to type a text in and take it with Ok: its hint, the text box and the button.
struct TextSetNames {
    // The fields are filled by position in build() and share one type, so a changed order would
    // compile and silently swap names, captions and texts.
    const char* frame;
    const char* caption;
    const char* hintName;
    const char* hint;
    const char* box;
    const char* initial;
    const char* ok;
};
// Holds plain pointers to widgets owned by their Qt parents, so it can be returned and copied
// freely and has nothing to delete.
struct TextSet {
    QGroupBox* frame;
    QLineEdit* box;
    QPushButton* ok;
};

// Only the top edge varies between the two uses. A frame is 54 high, so the one at 98 ends at 152
// and the next, at 154, leaves a gap of 2.
TextSet textSet(QWidget* parent, const TextSetNames& n, int top, const QFont& font,
                const QFont& hintFont) {
    TextSet t;
    t.frame = makeFrame(parent, n.frame, n.caption, QRect(6, top, 172, 54), font);
    makeLabel(t.frame, n.hintName, n.hint, QRect(90, 2, 76, 14), Qt::AlignRight | Qt::AlignVCenter)
        ->setFont(hintFont);
    t.box = new QLineEdit(QLatin1String(n.initial), t.frame);
    t.box->setObjectName(QLatin1String(n.box));
    t.box->setGeometry(6, 22, 108, 24);
    // The camera takes printable ASCII only; anything else is refused, so it cannot be typed.
    t.box->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[ -~]*")), t.box));
    t.ok = new QPushButton(QStringLiteral("Ok"), t.frame);
    t.ok->setObjectName(QLatin1String(n.ok));
    t.ok->setGeometry(120, 22, 46, 24);
    return t;
}

}  // namespace

LensWindow::LensWindow(Session& session, FillGuard& guard, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session), guard_(guard) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Orvex Control Sub1"));
    setColours(this, lightGrey(), Qt::black);
    styleFrames(this, lightGrey());
    setFont(sansFont(9.75));
    build();
    // Has to follow build(), since the captions exist only from then on.
    fitCaptions(this);
    placeWindow(this, 585, 585, 8430, 6570);
}

void LensWindow::build() {
    const QFont font = sansFont(9.75);
    const QFont hint = sansFont(8.25);

    // Iris gate: left column, top.
    auto* irisGateFrame = makeFrame(this, "IrisGateFrm", "IRIS GATE", QRect(6, 4, 184, 186), font);
    // The indexes do not follow the order on screen: ON is 2, ADJUST is 3 and OFF is 0, and no
    // button has index 1. The index identifies the choice, so keep it when moving a button.
    option(irisGateFrame, irisGateGroup, "IrisGateSel", 2, "ON", 10, 20);
    option(irisGateFrame, irisGateGroup, "IrisGateSel", 3, "ADJUST", 10, 40);
    option(irisGateFrame, irisGateGroup, "IrisGateSel", 0, "OFF", 10, 60);
    // Checked before the bindings exist, so this default cannot reach the session through them.
    // The same holds for the other defaults set in build().
    irisGateGroup(0)->setChecked(true);
    auto* gatePositionFrame =
        makeFrame(irisGateFrame, "PositionFrm", "POSITION", QRect(6, 82, 104, 98), font);
    makeLabel(gatePositionFrame, "Label8", "Horizontal", QRect(6, 16, 70, 16),
              Qt::AlignLeft | Qt::AlignVCenter);
    spin(gatePositionFrame, "PosiHAdj", Qt::Horizontal, QRect(6, 34, 36, 18));
    // The text given to a value label is only what it shows until the bindings fill it in.
    makeLabel(gatePositionFrame, "PosiHDsp", "5", QRect(48, 34, 28, 18));
    makeLabel(gatePositionFrame, "Label10", "Vartical", QRect(6, 54, 70, 16),
              Qt::AlignLeft | Qt::AlignVCenter);
    spin(gatePositionFrame, "PosiVAdj", Qt::Vertical, QRect(6, 70, 18, 24));
    makeLabel(gatePositionFrame, "PosiVDsp", "4", QRect(30, 74, 28, 18));
    auto* gateSizeFrame =
        makeFrame(irisGateFrame, "GateSizeFrm", "GATE SIZE", QRect(114, 82, 64, 98), hint);
    spin(gateSizeFrame, "GateSizeAdj", Qt::Vertical, QRect(23, 22, 18, 28));
    auto* gateSizeLabel = makeLabel(gateSizeFrame, "GateSizeDsp", "1", QRect(18, 56, 28, 18));
    // The frame around this label was made with the smaller hint font; the value itself goes back
    // to the normal size.
    gateSizeLabel->setFont(font);

    // ID and title: left column, below.
    auto* idTitleFrame = makeFrame(this, "IdTitleFrm", "ID TITLE", QRect(6, 194, 184, 212), font);
    auto* idDisplayFrame =
        makeFrame(idTitleFrame, "IdDspFrm", "ID DSP", QRect(6, 16, 84, 80), font);
    option(idDisplayFrame, idDisplayGroup, "IdDspSel", 1, "TOP", 6, 16, 76);
    option(idDisplayFrame, idDisplayGroup, "IdDspSel", 2, "BOTTOM", 6, 36, 76);
    option(idDisplayFrame, idDisplayGroup, "IdDspSel", 0, "OFF", 6, 56, 76);
    auto* titleDisplayFrame =
        makeFrame(idTitleFrame, "TitleDspFrm", "TITLE DSP", QRect(94, 16, 84, 80), font);
    option(titleDisplayFrame, titleDisplayGroup, "TtDspSel", 1, "TOP", 6, 16, 76);
    option(titleDisplayFrame, titleDisplayGroup, "TtDspSel", 2, "BOTTOM", 6, 36, 76);
    option(titleDisplayFrame, titleDisplayGroup, "TtDspSel", 0, "OFF", 6, 56, 76);
    const TextSet id = textSet(
        idTitleFrame, {"IdSetFrm", "ID SET", "Label5", "3 CHR max", "IdChr", "ID", "IdOkSw"}, 98,
        font, hint);
    const TextSet title =
        textSet(idTitleFrame,
                {"TitleSetFrm", "TITLE SET", "Label6", "12 CHR max", "TitleChr", "TITLE", "TtOkSw"},
                154, font, hint);
    // Kept as members because the Ok handlers read these boxes and the handler for remote changes
    // writes to them.
    idBox = id.box;
    titleBox = title.box;

    // Lens type: middle column.
    auto* lensTypeFrame =
        makeFrame(this, "LensTypeFrm", "LENS TYPE", QRect(194, 4, 176, 402), font);
    option(lensTypeFrame, lensTypeGroup, "LensSel", 0, "VIDEO", 10, 20);
    option(lensTypeFrame, lensTypeGroup, "LensSel", 1, "DC", 10, 40);
    auto* dcTypeFrame =
        makeFrame(lensTypeFrame, "DcTypeFrm", "DC TYPE", QRect(4, 64, 168, 332), font);
    auto* irisSpeedFrame =
        makeFrame(dcTypeFrame, "SpeedFrm", "IRIS SPEED", QRect(6, 16, 156, 58), font);
    spin(irisSpeedFrame, "SpeedAdj", Qt::Vertical, QRect(30, 18, 18, 32));
    makeLabel(irisSpeedFrame, "SpeedDsp", "0", QRect(60, 24, 44, 18));
    auto* openLimitFrame =
        makeFrame(dcTypeFrame, "OpenLimitFrm", "OPEN LIMIT", QRect(4, 78, 78, 248), font);
    auto* openAdjustCheck = new QCheckBox(QStringLiteral("ADJUST"), openLimitFrame);
    openAdjustCheck->setObjectName(QStringLiteral("OpenAdjChk"));
    openAdjustCheck->setGeometry(4, 18, 72, 18);
    makeLabel(openLimitFrame, "OpenLimitDsp", "0", QRect(8, 40, 55, 18));
    valueBar(openLimitFrame, "VScroll1", QRect(26, 62, 18, 178));
    auto* closeLimitFrame =
        makeFrame(dcTypeFrame, "CloseLimitFrm", "CLOSE LIMIT", QRect(86, 78, 78, 248), font);
    auto* closeAdjustCheck = new QCheckBox(QStringLiteral("ADJUST"), closeLimitFrame);
    closeAdjustCheck->setObjectName(QStringLiteral("CloseAdjChk"));
    closeAdjustCheck->setGeometry(4, 18, 72, 18);
    makeLabel(closeLimitFrame, "CloseLimitDsp", "0", QRect(8, 40, 55, 18));
    valueBar(closeLimitFrame, "VScroll2", QRect(26, 62, 18, 178));

    // Shutter: right column.
    auto* shutterFrame = makeFrame(this, "ShutterFrm", "SHUTTER", QRect(374, 4, 178, 362), font);
    auto* lockScanFrame =
        makeFrame(shutterFrame, "LockFrm", "LOCK SCAN", QRect(6, 16, 80, 340), font);
    makeLabel(lockScanFrame, "LockDsp", "1/60", QRect(2, 18, 76, 18));
    // Kept as a member because skipLockScanGap() has to move this bar itself.
    lockScanBar = valueBar(lockScanFrame, "VScroll3", QRect(31, 40, 18, 292));
    auto* triggerFrame =
        makeFrame(shutterFrame, "ExtTrigFrm", "EXT TRIG", QRect(90, 16, 84, 100), font);
    option(triggerFrame, triggerGroup, "ExtTrigSel", 3, "EXT", 6, 16, 76);
    option(triggerFrame, triggerGroup, "ExtTrigSel", 2, "FIX TRIG", 6, 36, 76);
    option(triggerFrame, triggerGroup, "ExtTrigSel", 1, "2 TRIG", 6, 56, 76);
    option(triggerFrame, triggerGroup, "ExtTrigSel", 0, "1 TRIG", 6, 76, 76);
    triggerGroup(0)->setChecked(true);
    auto* presetShutterFrame =
        makeFrame(shutterFrame, "ShtPresetFrm", "PRESET", QRect(90, 120, 84, 166), font);
    // The position in this array is the button's index. The loop below starts at 7 and ends at 1,
    // so entry 0 only keeps the two numberings equal.
    const char* presets[] = {"",       "1/100",  "1/250",  "1/500",
                             "1/1000", "1/2000", "1/4000", "1/10000"};
    // Counts down so that the shortest time is on top: index 7 lands at y = 16 and index 1 at 16 +
    // 6 * 20 = 136, which with a height of 18 still fits the frame's 166.
    for (int i = 7; i >= 1; --i) {
        option(presetShutterFrame, presetShutterGroup, "ShtPresetSel", i, QLatin1String(presets[i]),
               6, 16 + (7 - i) * 20, 76);
    }
    presetShutterGroup(1)->setChecked(true);

    auto* exitButton = new QPushButton(QStringLiteral("Exit"), this);
    exitButton->setObjectName(QStringLiteral("Exit"));
    exitButton->setFont(systemFont(13.5));
    exitButton->setGeometry(462, 372, 90, 34);

    // Comes after all the controls, because the bindings find them by object name in this window.
    // A control added further down would not be there to find.
    const BindingTable rows = LensWindowBindings();
    bindings_ = new ControlBindings(s_, guard_, this, rows.first, rows.last, this);
    // The parameter is compared first, so skipLockScanGap() runs for the lock-scan bar alone and
    // other bars get false. True means that the position was replaced by another one and is not to
    // be used.
    bindings_->setBarFilter([this](const Binding& row, int position) {
        return row.parameter == EntryRef(Cam::VarShutter) && skipLockScanGap(position);
    });
    connect(id.ok, &QPushButton::clicked, this, &LensWindow::setCameraId);
    connect(title.ok, &QPushButton::clicked, this, &LensWindow::setTitle);
    // The two text fields are the operator's entry lines, sent with their Ok buttons and not
    // bound; a remote client's text is shown in them too.
    connect(&s_.parameters, &ParameterService::changed, this,
            [this](EntryRef p, int, const ParameterValue& v, Origin origin) {
                // The pointer is null when the value is not a text. Changes that do not come from
                // a remote client return here as well, so they never overwrite what the operator
                // is typing.
                const QString* text = std::get_if<QString>(&v);
                if (origin != Origin::Remote || !text)
                    return;
                if (p == EntryRef::title())
                    titleBox->setText(*text);
                else if (p == EntryRef::cameraId())
                    idBox->setText(*text);
            });
    // Only hides the window, so its controls, bindings and typed texts are still there when it is
    // shown again.
    connect(exitButton, &QPushButton::clicked, this, &QWidget::hide);
}

void LensWindow::showInitialValues() {
    bindings_->refresh(true);
}

void LensWindow::RefreshSub1() {
    bindings_->refresh();
}

// 0 and 1 are no lock-scan settings: the bar steps over them, from 2 to -1 and back, also when
// a page step or a drag lands on them. Setting the bar brings its change back here.
bool LensWindow::skipLockScanGap(int position) {
    // The stored value tells from which side the bar comes. With 2 stored, a step down to 1 is
    // carried on to -1; with -1 stored, a step up to 0 is carried on to 2.
    const int old = s_.table.at(Cam::VarShutter, s_.currentCamera);
    const int to = SkipLockScanGap(old, position);
    if (to == position)
        return false;
    // This re-enters the filter with the new position. That position lies outside the gap, so the
    // second pass returns false, the change is handled like any other and the recursion ends.
    lockScanBar->setValue(to);
    return true;
}

// Sent as the operator's change, which the handler in build() ignores, so the box is not rewritten
// by its own text.
void LensWindow::setCameraId() {
    s_.parameters.set(EntryRef::cameraId(), idBox->text(), Origin::Operator);
}

// Takes the same way as setCameraId(), with the title's entry.
void LensWindow::setTitle() {
    s_.parameters.set(EntryRef::title(), titleBox->text(), Origin::Operator);
}

}  // namespace orvex::ui
