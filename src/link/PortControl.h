#pragma once

#include <QString>

#include "link/SerialPort.h"

namespace orvex {

class Prompter;

// Receive and transmit queue sizes asked of the driver.
constexpr int kRxQueueBytes = 1024;
constexpr int kTxQueueBytes = 128;

// The settings text the port is configured from: "COM1:9600,n,8,1".
QString LineSettingsText(const QString& comPort, const QString& comSpeed);

// Parses a settings text; returns 0 when it was accepted, anything else when it was not.
int BuildLineSettings(const QString& text, LineSettings* out);

// Opens, configures and closes the camera's port, reporting every failure in a message box.
class PortControl {
public:
    PortControl(SerialPort& port, Prompter& prompter) : port_(port), prompter_(prompter) {}

    void OpenPort(const QString& comPort, const QString& comSpeed);
    void ClosePort();

    // Reopens after the device was lost, with no message: 0 once the port is open again, else
    // the open-error code (IE_OPEN when another program holds the device by then).
    int reopen(const QString& comPort, const QString& comSpeed);

    // The identifier of the last successful open; 0 until then (0 is a valid identifier).
    int commId() const { return commId_; }

private:
    bool configure(const QString& comPort, const QString& comSpeed, bool opened, bool report);
    void showOpenError(int code);

    SerialPort& port_;
    Prompter& prompter_;
    int commId_ = 0;
};

}  // namespace orvex
