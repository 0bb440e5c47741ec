/*
 * Edits a working copy of the session's settings through four groups of radio buttons. The first
 * show copies s_.settings into chosen_ and selects the matching options; from then on each click
 * changes one field of chosen_ and leaves the session alone. Ok hands the whole copy to the
 * session in one call, while Chancel hands over nothing. Both then hide the window and emit
 * closed(), so the opener needs just that one signal.
 */
#include "detail/SetupDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "app/Session.h"
#include "widgets/Design.h"

namespace orvex::ui {

namespace {

// Makes one radio button and registers it under its index, so that array(index) finds it later.
// The frame is its parent: it owns the button, the geometry is relative to it, and Qt keeps radio
// buttons with the same parent exclusive, so the four groups do not disturb each other.
QRadioButton* option(QGroupBox* frame, OptionArray<QRadioButton>& array, const QString& name,
                     int index, const QString& caption, QRect geometry) {
    auto* b = new QRadioButton(caption, frame);
    b->setObjectName(memberName(name, index));
    b->setGeometry(geometry);
    array.add(index, b);
    return b;
}

}  // namespace

SetupDialog::SetupDialog(Session& session, QWidget* parent)
    : QWidget(parent, Qt::Window), s_(session) {
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("SET UP"));
    setColours(this, Qt::white, Qt::black);
    styleFrames(this, Qt::white);
    setFont(sansFont(9.75));
    const QFont font = sansFont(9.75);

    // The names Frame1 to Frame4 are also the selectors of the style sheet rules further down; a
    // frame renamed here alone would lose its background colour.
    cameraSystemFrame = makeFrame(this, QStringLiteral("Frame3"), QStringLiteral("Camera"),
                                  twRect(240, 120, 1455, 1215), font);
    serialPortFrame = makeFrame(this, QStringLiteral("Frame1"), QStringLiteral("Serial Port"),
                                twRect(1800, 120, 1455, 1215), font);
    speedFrame = makeFrame(this, QStringLiteral("Frame2"), QStringLiteral("Speed"),
                           twRect(3360, 120, 1455, 1215), font);
    controlModeFrame = makeFrame(this, QStringLiteral("Frame4"), QStringLiteral("Control Mode"),
                                 twRect(240, 1440, 4575, 1455), font);

    // Tab order: Serial Port, Speed, Camera, Ok, Chancel, Control Mode.
    option(serialPortFrame, portGroup, QStringLiteral("Option1"), 1, QStringLiteral("COM1"),
           twRect(240, 360, 975, 270));
    option(serialPortFrame, portGroup, QStringLiteral("Option1"), 2, QStringLiteral("COM2"),
           twRect(240, 600, 975, 270));
    option(serialPortFrame, portGroup, QStringLiteral("Option1"), 3, QStringLiteral("COM3"),
           twRect(240, 840, 975, 270));
    // The indices are the rate divided by 2400, not the position in the frame: 9600 is 4, 4800 is
    // 2 and 2400 is 1. There is no button 3, so code must not walk this group by counting.
    option(speedFrame, baudRateGroup, QStringLiteral("Option2"), 4, QStringLiteral("9600"),
           twRect(240, 360, 855, 270));
    option(speedFrame, baudRateGroup, QStringLiteral("Option2"), 2, QStringLiteral("4800"),
           twRect(240, 600, 855, 270));
    option(speedFrame, baudRateGroup, QStringLiteral("Option2"), 1, QStringLiteral("2400"),
           twRect(240, 840, 855, 270));
    option(cameraSystemFrame, systemGroup, QStringLiteral("Option3"), 0, QStringLiteral("NTSC"),
           twRect(240, 480, 855, 270));
    option(cameraSystemFrame, systemGroup, QStringLiteral("Option3"), 1, QStringLiteral("PAL"),
           twRect(240, 720, 855, 270));
    okButton = new QPushButton(QStringLiteral("Ok"), this);
    okButton->setObjectName(QStringLiteral("Ok"));
    okButton->setGeometry(twRect(960, 3000, 1335, 495));
    cancelButton = new QPushButton(QStringLiteral("Chancel"), this);
    cancelButton->setObjectName(QStringLiteral("Chancel"));
    cancelButton->setGeometry(twRect(2760, 3000, 1335, 495));
    option(controlModeFrame, controlModeGroup, QStringLiteral("Option4"), 0,
           QStringLiteral("Standard 2Way  ( for Sivan )"), twRect(240, 480, 3735, 270));
    option(controlModeFrame, controlModeGroup, QStringLiteral("Option4"), 1,
           QStringLiteral("Multi Camera    ( for Pardo  )"), twRect(240, 720, 3735, 270));
    option(controlModeFrame, controlModeGroup, QStringLiteral("Option4"), 2,
           QStringLiteral("Special 1 Way   ( for Kemlo )"), twRect(240, 960, 3735, 270));
    // The window, the frames Camera, Serial Port and Speed and their options are white; the
    // Control Mode frame and its options keep the standard background. The window's style
    // sheet decides over palettes, so the colours are rules of the sheet.
    setStyleSheet(styleSheet() +
                  QStringLiteral("#Frame1 QRadioButton, #Frame2 QRadioButton, #Frame3 QRadioButton"
                                 " { background: white; }"
                                 "#Frame4, #Frame4 QRadioButton { background: %1; }")
                      .arg(QApplication::palette().color(QPalette::Window).name()));
    // Each call puts the second widget straight after the first, so the pairs must form one
    // unbroken chain. A widget added to the dialog has to be linked in on both sides.
    QWidget::setTabOrder(portGroup(1), portGroup(2));
    QWidget::setTabOrder(portGroup(2), portGroup(3));
    QWidget::setTabOrder(portGroup(3), baudRateGroup(4));
    QWidget::setTabOrder(baudRateGroup(4), baudRateGroup(2));
    QWidget::setTabOrder(baudRateGroup(2), baudRateGroup(1));
    QWidget::setTabOrder(baudRateGroup(1), systemGroup(0));
    QWidget::setTabOrder(systemGroup(0), systemGroup(1));
    QWidget::setTabOrder(systemGroup(1), okButton);
    QWidget::setTabOrder(okButton, cancelButton);
    QWidget::setTabOrder(cancelButton, controlModeGroup(0));
    QWidget::setTabOrder(controlModeGroup(0), controlModeGroup(1));
    QWidget::setTabOrder(controlModeGroup(1), controlModeGroup(2));

    // Design-time selections.
    systemGroup(0)->setChecked(true);
    portGroup(1)->setChecked(true);
    // Index 4 is 9600. Control Mode gets no selection here; its option is first selected when the
    // settings are filled in.
    baudRateGroup(4)->setChecked(true);

    // The handlers are attached after the selections above, so setting those cannot write into
    // chosen_.
    portGroup.onClick([this](int i) { choosePort(i); });
    baudRateGroup.onClick([this](int i) { chooseBaudRate(i); });
    systemGroup.onClick([this](int i) { chooseSystem(i); });
    controlModeGroup.onClick([this](int i) { chooseControlMode(i); });
    connect(okButton, &QPushButton::clicked, this, &SetupDialog::acceptSettings);
    connect(cancelButton, &QPushButton::clicked, this, &SetupDialog::onCancelled);

    placeWindow(this, 2460, 2505, 5055, 3765);
}

// Qt sends a show event at every opening, and again when a minimised window returns. The loaded_
// test keeps those later events from overwriting choices in progress.
void SetupDialog::showEvent(QShowEvent* event) {
    if (!loaded_)
        fillFromSettings();
    QWidget::showEvent(event);
}

// Setting loaded_ here rather than in showEvent means that an earlier direct call also counts as
// the first fill, and showing the dialog does not repeat it.
void SetupDialog::fillFromSettings() {
    loaded_ = true;
    chosen_ = s_.settings;
    // The enumerator's number serves as the option index, and choosePort casts it back, so the
    // ports offered must keep the values 1 to 3.
    portGroup.select(static_cast<int>(chosen_.port));
    // Turns the rate into its option index: 4800 / 2400 selects option 2.
    baudRateGroup.select(BaudRate(chosen_.speed) / 2400);
    systemGroup.select(chosen_.system == TvSystem::Pal ? 1 : 0);
    // The reverse of chooseControlMode; a new mode needs a branch in both, since a mode not named
    // here shows as option 0.
    controlModeGroup.select(chosen_.mode == ControlMode::MultiCamera ? 1
                            : chosen_.mode == ControlMode::OneWay    ? 2
                                                                     : 0);
}

// An index outside 1 to 3 leaves the port as it was, because the cast would otherwise make a
// ComPort with no option behind it.
void SetupDialog::choosePort(int index) {
    if (index >= 1 && index <= 3)
        chosen_.port = static_cast<ComPort>(index);
}

// Only 1 and 2 are tested; 4, like any other index, gives 9600.
void SetupDialog::chooseBaudRate(int index) {
    chosen_.speed = index == 1   ? LineSpeed::Baud2400
                    : index == 2 ? LineSpeed::Baud4800
                                 : LineSpeed::Baud9600;
}

void SetupDialog::chooseSystem(int index) {
    chosen_.system = index == 1 ? TvSystem::Pal : TvSystem::Ntsc;
}

void SetupDialog::chooseControlMode(int index) {
    chosen_.mode = index == 1   ? ControlMode::MultiCamera
                   : index == 2 ? ControlMode::OneWay
                                : ControlMode::Standard;
}

// The session has finished applySettings before the dialog hides and closed() goes out, so a slot
// on that signal runs after the new settings were handed over.
void SetupDialog::acceptSettings() {
    s_.applySettings(chosen_);
    hide();
    emit closed();
}

void SetupDialog::onCancelled() {
    hide();
    emit closed();
}

}  // namespace orvex::ui
