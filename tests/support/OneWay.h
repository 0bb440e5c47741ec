#pragma once

// Whether a series of values a camera took moved one way only: never back, as a fade's steps
// must.

#include <QList>

namespace orvex::test {

inline bool OneWay(const QList<int>& v) {
    bool up = true;
    bool down = true;
    for (int i = 1; i < v.size(); ++i) {
        up = up && v[i] >= v[i - 1];
        down = down && v[i] <= v[i - 1];
    }
    return up || down;
}

}  // namespace orvex::test
