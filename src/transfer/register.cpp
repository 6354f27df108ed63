#include "transfer/register.h"

namespace tvx::transfer {

void registerWindows() {}

} // namespace tvx::transfer
