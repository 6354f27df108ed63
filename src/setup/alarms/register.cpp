#include "setup/alarms/register.h"

namespace tvx::alarms {

void registerWindows() {}

} // namespace tvx::alarms
