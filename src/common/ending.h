#pragma once
// The end of the run.
//
// Once the program is ending, every wait returns at once without processing
// events (waitFor with the last answer of done()), no message box is shown
// and no frame goes to a board, so that whatever was running unwinds
// straight to the event loop that ends the run.

namespace tvx {

void setProgramEnding(bool ending);
bool programEnding();

} // namespace tvx
