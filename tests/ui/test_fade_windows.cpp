// Scene fades and camera matching in the windows: the fade time beside the scene buttons, the
// fade keys, the fade on the status line with its Cancel, and the Match cameras dialog.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QtTest>

#include "app/PanelActions.h"
#include "app/ParameterHistory.h"
#include "detail/ManualWindow.h"
#include "detail/MatchCamerasDialog.h"
#include "detail/PreferencesDialog.h"
#include "main/BlockStatus.h"
#include "main/StatusNotes.h"
#include "support/UiRig.h"

using namespace orvex;
using orvex::test::UiRig;

namespace {

// Scene 2 of the current camera with the red gain far from the working set's.
void prepareScene2(UiRig& rig) {
    rig.s.table.CopyScene(rig.s.currentCamera, 2, 0);
    rig.s.table.at(Scene::RedGain, rig.s.currentCamera, 2) = 80;
    rig.s.table.at(Scene::DtlSw, rig.s.currentCamera, 2) = 0;
}

void showActive(UiRig& rig) {
    rig.main.show();
    QVERIFY(QTest::qWaitForWindowActive(&rig.main));
}

}  // namespace

class FadeWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // The field sits in the strip the design leaves free and covers nothing designed.
    void fadeTime_fitsTheSceneFrame() {
        UiRig rig;
        QWidget* field = rig.main.fadeTime();
        auto* frame = UiRig::find<QGroupBox>(&rig.main, "SceneFrm");
        QCOMPARE(field->parentWidget(), frame);
        QVERIFY(frame->rect().contains(field->geometry()));
        for (QWidget* other : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (other != field)
                QVERIFY2(!other->geometry().intersects(field->geometry()),
                         qPrintable(other->objectName()));
        }
    }

    // 0 keeps the designed jump (the scene's 18 frames as one block); a time fades: the scene's
    // button is pressed, the bars move from where they are, the status line follows, and Esc
    // stops it where it is.
    void sceneButton_jumpsOrFades_data() {
        QTest::addColumn<double>("seconds");
        QTest::newRow("jump") << 0.0;
        QTest::newRow("fade") << 2.0;
    }
    void sceneButton_jumpsOrFades() {
        QFETCH(double, seconds);
        UiRig rig;
        showActive(rig);
        prepareScene2(rig);
        rig.main.fadeTime()->setValue(seconds);
        rig.clearQueue();
        rig.click(&rig.main, "LoadScene(2)");
        QCOMPARE(rig.s.table.chosenScenes[0], 2);
        QVERIFY(UiRig::pressed(&rig.main, "LoadScene(2)"));
        if (seconds == 0.0) {
            QCOMPARE(rig.queued().size(), 18);
            QVERIFY(!rig.s.fades.running());
            QCOMPARE(rig.work(Scene::RedGain), 80);
            return;
        }
        QVERIFY(rig.s.fades.running());
        QCOMPARE(rig.queued(), QStringList{"20/07 00 F3"});  // the detail switch goes first
        QCOMPARE(rig.work(Scene::RedGain), 0);
        QCOMPARE(rig.main.blockStatus()->progressText(), QStringLiteral("Fading to scene 2: 0 %"));
        QVERIFY(rig.main.blockStatus()->cancelButton()->isVisible());
        QTest::keyClick(&rig.main, Qt::Key_Escape);
        QVERIFY(!rig.s.fades.running());
        QVERIFY(rig.main.statusNotes()->doneText().startsWith(
            QStringLiteral("Fade to scene 2 stopped at 0 %")));
        QVERIFY(!rig.main.blockStatus()->cancelButton()->isVisible());
        QVERIFY(rig.editMark());  // the working set is not scene 2
    }

    // Ctrl+Shift+3 fades even while the field says 0; a fade started by anyone presses its
    // scene's button; the fade is one step of Edit, Undo.
    void fadeKeys_fadeAlways_oneUndoStep() {
        UiRig rig;
        showActive(rig);
        rig.s.table.CopyScene(0, 3, 0);
        rig.s.table.at(Scene::BlueGain, 0, 3) = -30;
        QTest::keySequence(&rig.main, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_3));
        QVERIFY(rig.s.fades.running());
        QVERIFY(UiRig::pressed(&rig.main, "LoadScene(3)"));
        QCOMPARE(rig.main.history()->group().undoText(), QStringLiteral("Fade to scene 3"));
        rig.main.history()->group().undo();
        QVERIFY(!rig.s.fades.running());
        QVERIFY(UiRig::pressed(&rig.main, "LoadScene(1)"));

        FadeToScene(rig.s, 2, 1000, Origin::Remote);
        QVERIFY(UiRig::pressed(&rig.main, "LoadScene(2)"));
    }

    // The fade time is the operator's preference: in the user's configuration, not ORVX.INI.
    void fadeTime_isKeptInTheUsersConfiguration() {
        UiRig rig;
        const QString file = rig.dir.filePath(QStringLiteral("prefs.ini"));
        rig.main.preferencesDialog()->storeFile = file;
        QDoubleSpinBox* field = rig.main.fadeTime();
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("1.5"));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(rig.s.preferences().sceneFadeMs, 1500);
        QCOMPARE(Preferences::load(file).sceneFadeMs, 1500);
        QVERIFY(!rig.readFile(QStringLiteral("ORVX.INI")).contains("1500"));
        Preferences next = rig.s.preferences();
        next.sceneFadeMs = 4000;
        rig.s.setPreferences(next);
        QCOMPARE(field->value(), 4.0);
    }

    void matchItem_onlyWithSeveralCameras_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("multi-camera") << QByteArray("Control mode= PDM\r\n") << true;
        QTest::newRow("one camera") << QByteArray() << false;
    }
    void matchItem_onlyWithSeveralCameras() {
        QFETCH(QByteArray, settings);
        QFETCH(bool, enabled);
        UiRig rig(settings);
        QCOMPARE(rig.main.findChild<QAction*>("matchItem")->isEnabled(), enabled);
    }

    // The dialog lists every target with its differences before anything is sent; Send sends
    // those only, and the list then says the targets are the same.
    void matchDialog_showsDifferencesThenSendsOnlyThose() {
        UiRig rig("Control mode= PDM\r\n");
        rig.s.table.cameraIds[2] = QStringLiteral("B2");
        rig.s.table.work(Scene::RedGain, 1) = 20;
        rig.s.table.work(Scene::MasterBlack, 1) = -4;
        rig.s.table.work(Scene::RedGain, 3) = 20;
        rig.main.findChild<QAction*>("matchItem")->trigger();
        ui::MatchCamerasDialog* d = rig.main.matchDialog();
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->source(), 1);
        QVERIFY(!d->targetBox(1)->isEnabled());
        QVERIFY(!d->sendButton()->isEnabled());  // no target yet
        d->targetBox(2)->setChecked(true);
        d->targetBox(3)->setChecked(true);

        QTreeWidget* tree = d->differences();
        QCOMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Camera 2 (B2)"));
        QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("R gain"));
        QCOMPARE(tree->topLevelItem(0)->child(0)->text(2), QStringLiteral("20"));
        QCOMPARE(tree->topLevelItem(1)->childCount(), 1);  // camera 3 has the red gain already
        QVERIFY(rig.queued().isEmpty());

        rig.clearQueue();
        QTest::mouseClick(d->sendButton(), Qt::LeftButton);
        QCOMPARE(rig.queued(), (QStringList{"30/18 14 00", "30/2B FC 00", "30/2B FC 00"}));
        QCOMPARE(d->summary()->text(), QStringLiteral("Camera 2 (B2): 2 settings sent\n"
                                                      "Camera 3: 1 setting sent"));
        QCOMPARE(tree->topLevelItem(0)->text(1), QStringLiteral("already the same"));
        QVERIFY(!d->sendButton()->isEnabled());
        QCOMPARE(rig.main.history()->stack(2).count(), 1);
        QCOMPARE(rig.main.history()->stack(1).count(), 0);
    }

    // Help shows the manual with the pictures of both.
    void manual_showsThePictures() {
        ui::ManualWindow manual;
        auto* text = manual.findChild<QTextBrowser*>(QStringLiteral("ManualText"));
        for (const char* picture : {"scene-fade.png", "match-cameras.png"}) {
            QVERIFY(text->toMarkdown().contains(QLatin1String(picture)));
            const QVariant data =
                text->loadResource(QTextDocument::ImageResource, QUrl(QLatin1String(picture)));
            QVERIFY2(!QImage::fromData(data.toByteArray()).isNull(), picture);
        }
    }
};

QTEST_MAIN(FadeWindowsTest)
#include "test_fade_windows.moc"
