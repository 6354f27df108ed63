#pragma once
// The close of a data-set window that the periodic refresh keeps open while
// it reads (form1.updone).

#include "common/window.h"

namespace tvx {

// For a window's close step: true when the close is refused now because a
// refresh pass reads. A close asked for while that read waits for its reply
// is carried out once the exchange has ended, as every press made during a
// reply wait is (the refresh gives way at its next exchange).
bool closeWaitsForTheRead(Window& w);

} // namespace tvx
