#pragma once

#include <QObject>

// The camera simulator: its core driven on a simulated clock (test_core.cpp) and the program
// itself on a pseudo-terminal (test_process.cpp).
class TestCamSim : public QObject {
    Q_OBJECT

private slots:
    // Registers and commands.
    void write_updatesRegister_data();
    void write_updatesRegister();
    void read_answersWithContent_data();
    void read_answersWithContent();
    void autoSetup_answersConfiguredResultAfterDelay_data();
    void autoSetup_answersConfiguredResultAfterDelay();
    void store_isCountedAndChangesNothing();
    void title_keepsTextWithoutItsTerminator();
    void powerOn_survivesThePanelsReadAndWriteBack_data();
    void powerOn_survivesThePanelsReadAndWriteBack();
    void writeback_countsOnlyDeparturesFromWhatWasRead_data();
    void writeback_countsOnlyDeparturesFromWhatWasRead();

    // Line modes.
    void pdm_repliesOnlyForItsOwnIds_data();
    void pdm_repliesOnlyForItsOwnIds();
    void pdm_answersInThePlainLayout();
    void kmw_appliesFramesWithoutReplying();

    // What the camera checks on the panel's side.
    void violations_data();
    void violations();
    void faultyFrame_isAcknowledgedButNotApplied();

    // Faults on request.
    void nakRate_refusesGoodFrames();
    void dropAck_stillAppliesAndAnswers();
    void dropAnswer_leavesOnlyTheAck();
    void badAnswer_isSentAgainUntilThePanelAccepts();
    void splitAnswers_comeInPiecesWithGaps();
    void noise_neverLooksLikeFraming();
    void faults_repeatForTheSameSeed();
    void replyDelay_holdsTheReply();
    void muteAfter_fallsSilent();

    // Line timing.
    void pacing_followsTheBaudRate_data();
    void pacing_followsTheBaudRate();

    // State file and command line.
    void stateFile_roundTrips();
    void stateFile_onlyARegularFile();
    void stateFile_rejectsMalformedLines_data();
    void stateFile_rejectsMalformedLines();
    void options_rejectsBadCommandLines_data();
    void options_rejectsBadCommandLines();
    void options_fillTheConfig();
    void tallySource_playsTheScriptInALoop();

    // The program on a pseudo-terminal.
    void process_servesThePtyAndKeepsState();
    void process_strictFailsAfterViolationAndOutlivesThePanel();
};
