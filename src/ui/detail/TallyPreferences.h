#pragma once

#include <QGroupBox>
#include <QList>
#include <optional>

#include "app/tally/TallyConfig.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace orvex {
class TallyService;
}

namespace orvex::ui {

// The tally part of the preferences: where the panel hears the vision mixer, what the lamps
// mean, each camera's display address and screen, the silence before "no tally", and what the
// on-air guard does. Shows what the listener has counted so far.
class TallyPreferences : public QGroupBox {
    Q_OBJECT
public:
    TallyPreferences(TallyService& service, QWidget* parent = nullptr);

    void showConfig(const TallyConfig& config);
    // The fields as a configuration, or nullopt with *problem saying what to mend.
    std::optional<TallyConfig> config(const TallyConfig& base, QString* problem) const;

    QCheckBox* enabled;
    QComboBox* protocol;
    QSpinBox* port;
    QComboBox* listenAddress;
    QLineEdit* allowList;
    QComboBox* lamp;
    QSpinBox* programmeTally;
    QSpinBox* previewTally;
    QList<QSpinBox*> addresses;  // camera positions 0-8
    QList<QSpinBox*> screens;
    QSpinBox* silence;
    QComboBox* guard;
    QLabel* counters;

private:
    void showCounters();
    void fillAddresses(const QString& chosen);

    TallyService& service_;
};

}  // namespace orvex::ui
