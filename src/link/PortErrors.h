#pragma once

#include <QString>

namespace orvex {

class Prompter;
class SerialPort;

// Open-error codes returned by SerialPort operations (negative = failure).
enum OpenError : int {
    IE_BADID = -1,      // invalid or unsupported device name
    IE_OPEN = -2,       // device already open (or held by someone else)
    IE_NOPEN = -3,      // device not open
    IE_MEMORY = -4,     // queues could not be allocated
    IE_DEFAULT = -5,    // error in the default parameters
    IE_HARDWARE = -10,  // hardware not present
    IE_BYTESIZE = -11,  // unsupported byte size
    IE_BAUDRATE = -12,  // unsupported baud rate
};

// Bits of the port's error word.
enum CommErrorBit : quint16 {
    CE_RXOVER = 0x0001,
    CE_OVERRUN = 0x0002,
    CE_RXPARITY = 0x0004,
    CE_FRAME = 0x0008,
    CE_BREAK = 0x0010,
    CE_CTSTO = 0x0020,
    CE_DSRTO = 0x0040,
    CE_RLSDTO = 0x0080,
    CE_TXFULL = 0x0100,
    CE_PTO = 0x0200,
    CE_IOE = 0x0400,
    CE_DNS = 0x0800,
    CE_OOP = 0x1000,
    CE_MODE = 0x8000,
    // Not in the text table: a failure the line cannot name, shown with the unknown-cause text.
    CE_UNNAMED = 0x4000,
};

QString OpenErrorText(int code);
QString CommErrorText(quint16 word);

// The texts are fixed; the device and the system's reason follow on a line of their own.
QString WithDetail(const QString& text, const QString& detail);

void ShowOpenError(Prompter& prompter, int code, const QString& detail);
void ShowCommError(Prompter& prompter, quint16 word, const QString& detail);

}  // namespace orvex
