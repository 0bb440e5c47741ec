#pragma once

// The binding rows of the three windows that edit parameters: one row per control. A new
// parameter of the camera is one descriptor row (model/ParameterCatalogue.h) plus one row here.

#include <iterator>

#include "widgets/ControlBindings.h"

namespace orvex::ui {

struct BindingTable {
    const char* window;  // the window's design name
    const char* role;    // what the operator calls it
    const Binding* first;
    const Binding* last;
};

// In each window's refresh order.
BindingTable MainWindowBindings();
BindingTable LensWindowBindings();
BindingTable ProcessWindowBindings();

}  // namespace orvex::ui
