#pragma once

// Camera, Match cameras...: one camera's look copied to others of the multi-camera unit. The
// operator picks the source, the targets and the groups of settings, sees every difference per
// target before anything is sent, and sends only those, at once or as a fade.

#include <QDialog>
#include <QList>
#include <QTimer>

#include "app/CameraMatch.h"
#include "widgets/ControlArray.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace orvex {
class Session;
}

namespace orvex::ui {

class MatchCamerasDialog : public QDialog {
    Q_OBJECT
public:
    explicit MatchCamerasDialog(Session& session, QWidget* parent = nullptr);

    // Shows the dialog with source as the camera to copy from.
    void open(int source);

    int source() const;
    QList<int> targets() const;
    QList<MatchGroup> groups() const;
    int fadeMs() const;

    // The differences as they stand now, per target.
    void showDifferences();
    // Sends them; the summary says what went where.
    void send();

    QComboBox* sourceBox() const { return source_; }
    QCheckBox* targetBox(int camera) const { return targets_.value(camera - 1); }
    QCheckBox* groupBox(MatchGroup g) const { return groups_.value(static_cast<int>(g)); }
    QDoubleSpinBox* fadeField() const { return fade_; }
    QTreeWidget* differences() const { return differences_; }
    QLabel* summary() const { return summary_; }
    QPushButton* sendButton() const { return send_; }

private:
    void later();

    Session& s_;
    QComboBox* source_;
    QList<QCheckBox*> targets_;  // cameras 1-8
    QList<QCheckBox*> groups_;   // in MatchGroups() order
    QDoubleSpinBox* fade_;
    QTreeWidget* differences_;
    QLabel* summary_;
    QPushButton* send_;
    QTimer again_;  // the table changed: the differences are shown anew once it settles
};

}  // namespace orvex::ui
