#pragma once

#include <QString>

namespace orvex::ui {

// docs/design-names.md: every bound control by its design name, with what it means, its
// window, the table entry, the register and the data-file key, from the binding rows, the
// parameter catalogue and the register map.
QString DesignNamesMarkdown();

}  // namespace orvex::ui
