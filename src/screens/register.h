#pragma once
// The graphic screens and logic windows register their openers by name.

namespace tvx::screens {
void registerWindows();
} // namespace tvx::screens
