#pragma once

#include <QStringList>

namespace orvex {

// Without a display the toolkit aborts with several lines about platform plugins. These two
// turn that into one line and a plain exit status, so a user on a bare terminal or an ssh
// session without forwarding reads what is wrong.

// Before the application object: false, after printing the line, when no window system is
// configured at all (neither DISPLAY nor WAYLAND_DISPLAY, nor another platform asked for).
bool displayConfigured(const QStringList& arguments);

// While the application object is made (the toolkit's window-system warnings held back): a
// display that is named but cannot be reached ends the program with the line and
// kNoDisplayStatus instead of an abort.
void reportUnreachableDisplay();
void restoreMessageHandler();

constexpr int kNoDisplayStatus = 1;

}  // namespace orvex
