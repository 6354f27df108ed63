#include "screens/register.h"

namespace tvx::screens {

void registerWindows() {}

} // namespace tvx::screens
