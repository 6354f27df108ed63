// The expander set-up window on a 1366 x 768 screen, shown as the program
// shows it at start: every button, check box, option button and label shows
// its whole text and can be read, and the window fits the screen's available
// area. Its picture is kept in windowfit-shots/ beside the test program.

#include "expander/mainform.h"
#include "support/testsupport.h"
#include "support/windowfit.h"

namespace tvx::expander {
namespace {

const bool kSmallScreen = [] {
    test::windowfit::useSmallScreen();
    return true;
}();

class WindowFit : public test::WindowTest {};

TEST_F(WindowFit, MainformShowsEveryTextWholeAndFitsTheScreen)
{
    mainform().show();
    test::pumpEvents(10);
    ASSERT_TRUE(mainform().isVisible());
    const QStringList faults = test::windowfit::inspect(mainform().form(), QStringLiteral("Mainform"));
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace tvx::expander
