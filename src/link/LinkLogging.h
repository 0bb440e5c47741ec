#pragma once

#include <QLoggingCategory>

#include "link/Link.h"

namespace orvex {

// "orvex.link": every step of every exchange, for developers. Off by default; turn it on with
// QT_LOGGING_RULES="orvex.link.debug=true".
Q_DECLARE_LOGGING_CATEGORY(lcLink)

// "sent", "acked", "no-ack"...
const char* LinkStepName(LinkExchange::Kind kind);

}  // namespace orvex
