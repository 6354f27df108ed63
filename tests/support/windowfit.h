#pragma once
// Whether a window is readable and whole on a small screen: the offscreen
// screen made 1366 x 768, and the look at a shown window that lists every
// button, check box, option button or label showing less than its whole
// text or its text too faint against its background, and the window itself
// when it does not fit the screen's available area. Every page of the
// window's tab controls is looked at, and each is saved as a picture.

#include <QString>
#include <QStringList>

class QWidget;

namespace tvx::test::windowfit {

// The screen the windows must fit.
constexpr int kScreenWidth = 1366;
constexpr int kScreenHeight = 768;

// Makes the offscreen platform's screen 1366 x 768. Call it before the
// application object exists (from a static initialiser of the test); other
// platforms are left alone.
void useSmallScreen();

// Looks at a shown top-level window and every page of its tab controls;
// saves windowfit-shots/<name>.png (and <name>-<page>.png for the other
// pages) beside the test program. Returns one line a fault.
QStringList inspect(QWidget* window, const QString& name);

} // namespace tvx::test::windowfit
