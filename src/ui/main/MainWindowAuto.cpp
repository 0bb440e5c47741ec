// The camera's automatic white, black and shading set-up, and its result in the message window.
#include <QLabel>
#include <QTime>

#include "app/PanelActions.h"
#include "app/Session.h"
#include "detail/MessageWindow.h"
#include "link/Frames.h"
#include "main/MainWindow.h"
#include "main/StatusNotes.h"
#include "model/AutoSetupResult.h"

namespace orvex::ui {

namespace {

// Ticks of the message window's 500 ms timer before it closes itself.
constexpr int kMsgTickMs = 500;
constexpr int kOneWayCount = 4;  // about 2 s: no result ever comes back
constexpr int kOkCount = 3;      // 1.5 s for a good result
constexpr int kResultCount = 6;  // 3 s for anything else

}  // namespace

QStringList MainWindow::autoMessageTexts() {
    return QStringList{QStringLiteral("doing")} + AutoSetupResultTexts();
}

// Started from a button or by a remote client: the request goes out, and the message window
// shows "doing" once the session says the request is queued.
void MainWindow::showAuto(AutoSetup which) {
    // Held only where the operator answered the on-air question with Cancel: nothing to add.
    (void)StartAutoSetup(s_, which, Origin::Operator);
}

void MainWindow::showAutoDoing(quint8 operation) {
    watchAutoFrame(AutoSetupTitle(operation),
                   BuildFrame(s_.frameTarget(), ReadBody(kAutoSetupGroup, operation)));
    messageWindow()->show();
    messageWindow()->showMessage(AutoSetupTitle(operation), QStringLiteral("doing"));
    if (!s_.rules().repliesRead)
        messageWindow()->closeAfter(kOneWayCount, kMsgTickMs);
}

void MainWindow::watchAutoFrame(const QString& title, const QByteArray& frame) {
    autoTitle_ = title;
    autoFrame_ = frame;
    if (autoWatch_)
        return;
    // A set-up the camera never took or never answered: the message window keeps "doing" as
    // designed, and the status line, where the result would have stayed, says so.
    // The answer's wait is the one after the set-up's ACK: one answer is awaited at a time.
    autoWatch_ = connect(&s_, &Session::linkExchange, this, [this](const LinkExchange& step) {
        QString why;
        switch (step.kind) {
            case LinkExchange::Acked:
                if (step.bytes == autoFrame_)
                    autoAwaited_ = true;
                return;
            case LinkExchange::Answered:
                autoAwaited_ = false;
                return;
            case LinkExchange::AnswerTimedOut:
                if (!autoAwaited_)
                    return;
                autoAwaited_ = false;
                why = QStringLiteral("no result, No Answer");
                break;
            case LinkExchange::AckTimedOut:
            case LinkExchange::Cancelled:
                if (step.bytes != autoFrame_)
                    return;
                why = step.kind == LinkExchange::Cancelled
                          ? QStringLiteral("no result, cancelled")
                          : QStringLiteral("no result, No Acknowledge");
                break;
            default:
                return;
        }
        statusNotes_->showAutoResult(autoTitle_, why, QTime::currentTime());
    });
}

void MainWindow::startAutoWhite() {
    showAuto(AutoSetup::White);
}
void MainWindow::startAutoBlack() {
    showAuto(AutoSetup::Black);
}
void MainWindow::startAutoShading() {
    showAuto(AutoSetup::Shading);
}

void MainWindow::showAutoResult(const AutoSetupAnswer& answer) {
    messageWindow()->show();
    const std::optional<quint8> code =
        answer.hasCode ? std::optional<quint8>(answer.code) : std::nullopt;
    const AutoSetupOutcome result = DescribeAutoSetup(answer.operation, code);
    // Sooner after the answers 01h (white) and 00h (black, shading); 5600K keeps the long count.
    const bool quick = !result.title.isEmpty() && answer.hasCode &&
                       answer.code == (answer.operation == 0x10 ? 0x01 : 0x00);
    messageWindow()->closeAfter(quick ? kOkCount : kResultCount, kMsgTickMs);
    messageWindow()->showMessage(result.title, result.text);
    if (!result.title.isEmpty())
        statusNotes_->showAutoResult(result.title, result.text, QTime::currentTime());
}

}  // namespace orvex::ui
