/*
 * Defines the log category of the link and turns each exchange step into a short fixed word for a
 * log line.
 */
#include "link/LinkLogging.h"

namespace orvex {

// The QtInfoMsg threshold keeps debug messages off until a logging rule enables them.
Q_LOGGING_CATEGORY(lcLink, "orvex.link", QtInfoMsg)

const char* LinkStepName(LinkExchange::Kind kind) {
    // Without a default case, a compiler that checks enum switches can warn when a new kind has no
    // word here.
    switch (kind) {
        case LinkExchange::Queued:
            return "queued";
        case LinkExchange::Merged:
            return "merged";
        case LinkExchange::Sent:
            return "sent";
        case LinkExchange::Acked:
            return "acked";
        case LinkExchange::Nakked:
            return "nakked";
        case LinkExchange::AckTimedOut:
            return "no-ack";
        case LinkExchange::Answered:
            return "answer";
        case LinkExchange::BadAnswer:
            return "bad";
        case LinkExchange::AnswerTimedOut:
            return "no-answer";
        case LinkExchange::Noise:
            return "noise";
        case LinkExchange::StaleStart:
            return "stale";
        case LinkExchange::ReadError:
            return "read-err";
        case LinkExchange::Cancelled:
            return "cancelled";
        case LinkExchange::Late:
            return "late";
        case LinkExchange::StrayAnswer:
            return "stray-answer";
    }
    // Reached only by a value outside the listed kinds, so the result is never null.
    return "?";
}

}  // namespace orvex
