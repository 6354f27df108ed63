#include "status/register.h"

namespace tvx::status {

void registerWindows() {}

} // namespace tvx::status
