#include "history/register.h"

namespace tvx::history {

void registerWindows() {}

} // namespace tvx::history
