#include "app/Session.h"

#include <QDir>
#include <QFileInfo>

#include "app/RegisterTransfer.h"
#include "link/LinkLogging.h"
#include "link/PortErrors.h"
#include "model/DataFile.h"
#include "model/FileIo.h"

namespace orvex {

namespace {

// How many refused values the message names one by one.
constexpr int kRefusedShown = 5;

QString refusedLine(const RefusedValue& r) {
    QString where = r.key;
    if (r.camera >= 0)
        where += QStringLiteral(" camera %1").arg(r.camera);
    if (r.scene > 0)
        where += QStringLiteral(", scene %1").arg(r.scene);
    return where + QStringLiteral(": ") + r.value;
}

QString refusedText(const QList<RefusedValue>& refused) {
    QString text = refused.size() == 1
                       ? QStringLiteral(
                             "1 value in the data file is outside its range and was "
                             "not loaded; its setting keeps its value.")
                       : QStringLiteral(
                             "%1 values in the data file are outside their range and "
                             "were not loaded; those settings keep their values.")
                             .arg(refused.size());
    for (int i = 0; i < refused.size() && i < kRefusedShown; ++i)
        text += QLatin1Char('\n') + refusedLine(refused.at(i));
    if (refused.size() > kRefusedShown)
        text += QStringLiteral("\nand %1 more").arg(refused.size() - kRefusedShown);
    return text;
}

}  // namespace

Session::Session(std::unique_ptr<SerialPort> port, std::unique_ptr<Prompter> prompter,
                 QString workDir)
    : link(*prompter),
      portControl(*port, *prompter),
      port_(std::move(port)),
      prompter_(std::move(prompter)),
      workDir_(std::move(workDir)) {
    link.setPort(port_.get());
    link.setTargetProvider([this] { return frameTarget(); });
    port_->setLostHandler([this] { onPortLost(); });
    port_->setWriteErrorHandler([this] { link.showErrorWord(); });
    port_->setOpenedHandler([this] { onPortOpened(); });
    port_->setFaultHandler(
        [this] { QMetaObject::invokeMethod(this, &Session::reportFault, Qt::QueuedConnection); });
    reopenTimer_.setInterval(kReopenMs);
    connect(&reopenTimer_, &QTimer::timeout, this, [this] { tryReopen(); });

    // Their design names.
    tickTimer.setObjectName(QStringLiteral("Timer1"));
    ackTimer.setObjectName(QStringLiteral("Timer2"));
    answerTimer.setObjectName(QStringLiteral("Timer3"));
    connect(&tickTimer, &QTimer::timeout, this, &Session::onTick);
    connect(&ackTimer, &QTimer::timeout, this, [this] {
        link.ackWaitTick();
        proceed();
    });
    connect(&answerTimer, &QTimer::timeout, this, [this] {
        link.answerWaitTick();
        proceed();
    });
    settle_.setSingleShot(true);
    settle_.setTimerType(Qt::PreciseTimer);
    connect(&settle_, &QTimer::timeout, this, [this] {
        if (linkRunning_ && sendsOnCompletion())
            link.settle();
        proceed();
    });
    port_->setReadyReadHandler([this] { onBytesArrived(); });

    LinkEvents events;
    events.frameQueued = [this] { proceed(); };
    // Sent on completion, the waits run from the moment they are armed, not from the last
    // free-running tick: one second and 25 seconds in real time.
    events.ackWaitArmed = [this] {
        if (sendsOnCompletion() && ackTimer.isActive())
            ackTimer.start();
    };
    events.answerWaitArmed = [this] {
        if (sendsOnCompletion() && answerTimer.isActive())
            answerTimer.start();
    };
    // The bookkeeping that reads the queue as the step leaves it (which answer is whose, what
    // is still on its way) is done at once; everything that tells others may wait for the send.
    events.exchange = [this](const LinkExchange& step) {
        if (lcLink().isDebugEnabled())
            qCDebug(lcLink).noquote() << LinkStepName(step.kind) << MonitorText(step.bytes);
        answers.take(step);
        confirmed.take(step);
        afterSend([this, step] {
            emit linkExchange(step);
            // After the step itself, so that a traffic log shows the time-out before its
            // camera's silence.
            answering.take(step);
        });
    };
    events.answer = [this](const LinkAnswer& a) { afterSend([this, a] { answers.takeAnswer(a); }); };
    // Never waited for: the other frames and cameras are served while a box is open.
    events.box = [this](const LinkBox& box) {
        LinkBox shown = box;
        if (!blocks.find(box.block))
            shown.block = 0;
        linkBoxes.show(shown);
    };
    events.autoSetupAnswer = [this](const AutoSetupAnswer& r, const FrameIntent&) {
        afterSend([this, r] { emit autoSetupAnswered(r); });
    };
    connect(&answers, &AnswerRouter::answerTaken, &confirmed, &ConfirmedState::takeAnswer);
    connect(this, &Session::linkStateChanged, this, [this] {
        const bool online = !offline();
        confirmed.lineChanged(online);
        answers.lineChanged(online);
        const bool cameUp = online && !wasOnline_;
        wasOnline_ = online;
        if (cameUp && preferences_.readCameraOnConnect)
            readCamera();
    });
    link.setEvents(std::move(events));
    link.setSendMonitor(
        [this](const QByteArray& frame) { afterSend([this, frame] { emit frameSent(frame); }); });
    link.setRecvMonitor([this](const QByteArray& bytes) {
        afterSend([this, bytes] { emit bytesReceived(bytes); });
    });
    connect(this, &Session::linkExchange, &blocks, &BlockOperations::onExchange);
    connect(&blocks, &BlockOperations::ended, &linkBoxes,
            [this](const BlockOperations::Progress& p, bool) { linkBoxes.blockEnded(p.block); });
    connect(&answering, &CameraAnswering::changed, this, &Session::answeringChanged);
    connect(&blocks, &BlockOperations::queueShortened, this, &Session::proceed);
    connect(this, &Session::preferencesChanged, this, [this] {
        if (!sendsOnCompletion()) {
            sendGap_.stop();
            tellUntold();
        }
        proceed();
    });
}

Session::~Session() {
    link.setEvents(LinkEvents{});
    port_->setLostHandler(nullptr);
    port_->setWriteErrorHandler(nullptr);
    port_->setOpenedHandler(nullptr);
    port_->setFaultHandler(nullptr);
    port_->setReadyReadHandler(nullptr);
}

void Session::start() {
    removeSaveLeftovers();
    ReadSettings();
    table.InitDefaults();
    savedScenes_ = table;
    applyControlMode();
    emit defaultsLoaded();
    OpenPort();
    startLink();
}

void Session::applySettings(const Settings& next) {
    stopLink();
    ClosePort();
    settings = next;
    // The cameras may be others now.
    answering.forget();
    emit settingsChanged();
    WriteSettings();
    applyControlMode();
    emit settingsApplied();
    OpenPort();
    startLink();
}

void Session::applyControlMode() {
    applyCurrentCameraRule();
    applyModeTimers();
}

void Session::startLink() {
    linkRunning_ = true;
    tickTimer.start(kTimer1Ms);
    proceed();
}

void Session::stopLink() {
    linkRunning_ = false;
    tickTimer.stop();
    sendGap_.stop();
    settle_.stop();
    tellUntold();
}

void Session::afterSend(std::function<void()> tell) {
    if (holding_)
        untold_.append(std::move(tell));
    else
        tell();
}

void Session::tellUntold() {
    holding_ = false;
    // What the told do (queue a frame, open a box) runs at once, after what waited before it.
    const QList<std::function<void()>> untold = std::move(untold_);
    untold_.clear();
    for (const std::function<void()>& tell : untold)
        tell();
}

void Session::applyModeTimers() {
    if (rules().timeoutTimers) {
        ackTimer.start(kTimer2Ms);
        answerTimer.start(kTimer3Ms);
    } else {
        ackTimer.stop();
        answerTimer.stop();
    }
}

void Session::shutDownLink() {
    stopLink();
    ackTimer.stop();
    answerTimer.stop();
}

bool Session::sendsOnCompletion() const {
    return !preferences_.paceByTick && rules().form != FrameForm::OneWay;
}

void Session::onTick() {
    if (sendsOnCompletion()) {
        link.housekeeping();
        proceed();
    } else {
        link.tick();
    }
}

void Session::onBytesArrived() {
    if (!linkRunning_ || !sendsOnCompletion())
        return;
    // Told once the next frame went, or now when none goes after the gap.
    holding_ = true;
    link.receive();
    proceed();
    if (!sendGap_.isActive())
        tellUntold();
}

void Session::proceed() {
    if (!linkRunning_ || !sendsOnCompletion())
        return;
    if (link.readyToSend() && !sendGap_.isActive()) {
        // The gap runs from the arrival of the last reply, not from the end of its handling;
        // on a line quiet for longer the frame goes at the next turn of the event loop.
        const qint64 quietSince = link.clockMicros() - link.lastReceivedAt();
        sendGap_.start(link.lastReceivedAt() == 0 ? 0 : kMinSendGapMs * 1000LL - quietSince);
    }
    const int settleMs = link.msUntilSettle();
    if (settleMs < 0)
        settle_.stop();
    else
        settle_.start(settleMs);
}

void Session::sendIfDue() {
    if (linkRunning_ && sendsOnCompletion() && link.readyToSend())
        link.sendHead();
    tellUntold();
}

QString Session::filePath(const QString& name) const {
    return workDir_.isEmpty() ? name : QDir(workDir_).filePath(name);
}

void Session::removeSaveLeftovers() {
    orvex::removeSaveLeftovers(workDir_, {SettingsFileName(), DataFileName()});
}

void Session::ReadSettings() {
    const QString path = filePath(SettingsFileName());
    if (!QFileInfo::exists(path))
        return;
    QByteArray text;
    const QString error = ReadWholeFile(path, &text);
    if (!error.isEmpty()) {
        prompter_->MsgBox(QStringLiteral("The settings file could not be read; the default "
                                         "settings are used.\n") +
                              error,
                          Prompter::Exclamation, AppTitle());
        return;
    }
    ReadSettingsText(text, &settings);
}

bool Session::WriteSettings() {
    const QString error = WriteWholeFile(filePath(SettingsFileName()), SettingsText(settings));
    if (error.isEmpty())
        return true;
    prompter_->MsgBox(QStringLiteral("The settings could not be saved; the previous settings "
                                     "file is unchanged.\n") +
                          error,
                      Prompter::Exclamation, AppTitle());
    return false;
}

QString Session::saveDataFileQuietly() {
    const QString error = WriteWholeFile(filePath(DataFileName()), DataFileText(table));
    if (error.isEmpty()) {
        savedScenes_ = table;
        return QString();
    }
    return QStringLiteral("The data file could not be saved; the previous file is unchanged.\n") +
           error;
}

bool Session::SaveDataFile() {
    const QString problem = saveDataFileQuietly();
    if (problem.isEmpty())
        return true;
    prompter_->MsgBox(problem, Prompter::Exclamation, QStringLiteral("File save"));
    return false;
}

QString Session::loadDataFileQuietly(QString* refusedNote, QList<RefusedValue>* refusedValues) {
    QByteArray text;
    const QString path = filePath(DataFileName());
    QString error;
    if (!QFileInfo::exists(path)) {
        error = path + QStringLiteral(": no such file");
    } else {
        error = ReadWholeFile(path, &text);
    }
    if (!error.isEmpty())
        return QStringLiteral("The data file could not be loaded; nothing was changed.\n") + error;
    const QList<RefusedValue> refused = LoadDataFileText(text, &table);
    savedScenes_ = table;
    confirmed.forget(-1, QStringLiteral("a data file was loaded"));
    emit dataFileLoaded();
    if (refusedNote)
        *refusedNote = refused.isEmpty() ? QString() : refusedText(refused);
    if (refusedValues)
        *refusedValues = refused;
    return QString();
}

bool Session::LoadDataFile() {
    if (onAir.permit(OnAirAction::FileLoad, Origin::Operator))
        return false;
    QString refused;
    const QString problem = loadDataFileQuietly(&refused);
    if (!problem.isEmpty()) {
        prompter_->MsgBox(problem, Prompter::Exclamation, QStringLiteral("File load"));
        return false;
    }
    if (!refused.isEmpty())
        prompter_->MsgBox(refused, Prompter::Exclamation, QStringLiteral("File load"));
    return true;
}

void Session::setPreferences(const Preferences& stored) {
    stored_ = stored;
    Preferences inForce = stored;
    overrides_.applyTo(inForce);
    if (inForce == preferences_)
        return;
    const bool tallyChanged = inForce.tally != preferences_.tally;
    preferences_ = inForce;
    port_->setLineOverride(inForce.networkLine);
    if (tallyChanged) {
        QString problem;
        if (!tally.configure(inForce.tally, &problem)) {
            // After the event that brought it, so no box opens in the middle of applying.
            QTimer::singleShot(0, this, [this, problem] {
                prompter_->MsgBox(problem, Prompter::Exclamation, AppTitle());
            });
        }
    }
    emit preferencesChanged();
}

void Session::setRunOverrides(const RunOverrides& overrides) {
    overrides_ = overrides;
    setPreferences(stored_);
}

bool Session::readCamera() {
    if (rules().form == FrameForm::OneWay)
        return false;
    blocks.run(BlockKind::Read, [this] { RequestAllSettings(link); });
    emit cameraReadQueued(currentCamera);
    return true;
}

void Session::cameraSelected() {
    if (preferences_.readCameraOnConnect && !offline())
        readCamera();
}

void Session::applyCurrentCameraRule() {
    currentCamera = rules().cameraSelection ? table.chosenCamera : 0;
}

FrameTarget Session::frameTarget() const {
    FrameTarget t;
    t.form = rules().form;
    // Frames go to the camera a change is made for: the current one, unless the parameter
    // service is setting another camera's value.
    const int cam = parameters.targetCamera();
    t.camera = cam;
    if (t.form == FrameForm::MultiCamera && cam >= 0 && cam < kCameras) {
        t.camId = table.cameraIds[cam];
    }
    return t;
}

QString Session::conditionLine() const {
    const QString text = ConditionText(settings);
    if (offline())
        return text + QStringLiteral("  OFFLINE");
    return answering.answering(currentCamera) ? text : text + QStringLiteral("  NO REPLY");
}

void Session::OpenPort() {
    closedOnPurpose_ = false;
    heldElsewhereShown_ = false;
    // Opening flushes the line: an ACK or answer the camera sent to the old port is gone, so
    // the link resumes as after a lost device and the head frame goes again.
    link.resumeAfterReopen();
    portControl.OpenPort(SettingText(settings.port), SettingText(settings.speed));
    updateReopenTimer();
    emit linkStateChanged();
    proceed();
}

void Session::ClosePort() {
    closedOnPurpose_ = true;
    portControl.ClosePort();
    updateReopenTimer();
    emit linkStateChanged();
}

bool Session::tryReopen() {
    if (closedOnPurpose_ || port_->isOpen()) {
        updateReopenTimer();
        return port_->isOpen();
    }
    const int result = portControl.reopen(SettingText(settings.port), SettingText(settings.speed));
    const bool back = result == 0;
    if (result == IE_OPEN && !heldElsewhereShown_) {
        // The device is back under its name but another program holds it: said once, and
        // tried again every second until it is free.
        heldElsewhereShown_ = true;
        ShowOpenError(*prompter_, IE_OPEN, port_->failureDetail());
    }
    if (back) {
        heldElsewhereShown_ = false;
        link.resumeAfterReopen();
        updateReopenTimer();
        emit linkStateChanged();
        proceed();
    }
    return back;
}

void Session::updateReopenTimer() {
    if (!closedOnPurpose_ && !port_->isOpen()) {
        if (!reopenTimer_.isActive())
            reopenTimer_.start();
    } else {
        reopenTimer_.stop();
    }
}

void Session::onPortLost() {
    // Called from inside the port's own signal: the box waits for the event loop.
    updateReopenTimer();
    QMetaObject::invokeMethod(this, &Session::reportLost, Qt::QueuedConnection);
    emit linkStateChanged();
}

void Session::onPortOpened() {
    // A network line connects after OpenPort or a reopen attempt has returned.
    if (closedOnPurpose_) {
        port_->close();
        return;
    }
    link.resumeAfterReopen();
    updateReopenTimer();
    emit linkStateChanged();
}

void Session::reportFault() {
    const quint16 word = port_->takeErrorWord();
    // A box of the line like the link's own: it informs, the line goes on.
    if (word != 0)
        linkBoxes.show(LinkBox{WithDetail(CommErrorText(word), port_->failureDetail()), AppTitle(),
                               Prompter::Plain});
}

void Session::reportLost() {
    ShowOpenError(*prompter_, IE_NOPEN, port_->failureDetail());
}

}  // namespace orvex
