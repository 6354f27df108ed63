// The status window as the user sees it on a 1366 x 768 screen under the
// default style, against the simulated board: the Exit button's face in the
// tick's colours (red "Updating" while the tick reads, green after it), and
// every value of the analog-output page whole in its control.

#include "boardsim/commands_analogout.h"
#include "status/dostat.h"
#include "support/liveroadfixture.h"
#include "support/windowfit.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

const bool kSmallScreen = [] {
    windowfit::useSmallScreen();
    return true;
}();

class StatusLook : public LiveRoad {};

// The colour of the button's face in a picture of the whole window: a point
// inside its frame, left of its caption.
QColor faceColour(QWidget* window, QPushButton* b)
{
    const QImage shot = window->grab().toImage();
    const QPoint at = b->mapTo(window, QPoint(6, b->height() / 2));
    return shot.pixelColor(at * shot.devicePixelRatio());
}

// The style shades a face a little (red 255 shows as about 252, 113, 113).
bool isRed(const QColor& c)
{
    return c.red() > 200 && c.green() < 150 && c.blue() < 150 && c.red() - c.green() > 90;
}

bool isGreen(const QColor& c)
{
    return c.green() > 200 && c.red() < 150 && c.blue() < 150 && c.green() - c.red() > 90;
}

TEST_F(StatusLook, TheExitFaceTakesTheTickColoursAndAnalogOutputValuesShowWhole)
{
    // Minimum and maximum positions come from firmware 24 on.
    board->setFirmware(24);
    // Outputs 1-4: off, reverse acting, levels whose volts are long texts.
    QByteArray outputs(40, '\0');
    for (int n = 0; n < 4; ++n)
        outputs[10 * n + 5] = 1;
    board->writeMemory(boardsim::kAnalogOutMemory, outputs);
    board->writeMemory(boardsim::kAnalogLevelMemory, bytesOf({227, 199, 171, 255}));
    board->writeMemory(boardsim::kAnalogLimitMemory, bytesOf({255, 188, 200, 222, 100, 255, 128, 208}));
    connectAndOpenJob("board1.KVL");
    Form1& f = form1();
    board->setReplyDelay(0.05);
    ASSERT_EQ(QApplication::style()->name().toLower(), "fusion");

    // The Exit button's face, looked at while the tick reads.
    QColor updating;
    QString updatingText;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Window* w = WindowRegistry::instance().find(QStringLiteral("dostat"));
        if (!w || !w->isVisible() || !dostat().live().ticking())
            return;
        auto* exit = dostat().control<QPushButton>("iodone");
        if (exit->text() != "Updating")
            return;
        updatingText = exit->text();
        updating = faceColour(dostat().form(), exit);
        watch.stop();
    });
    watch.start();
    f.mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());
    ASSERT_TRUE(waitFor(30, [&d] {
        return d.control<QLabel>("action0")->text() == "Reverse" && !d.live().ticking();
    }));
    EXPECT_EQ(updatingText, "Updating");
    EXPECT_TRUE(isRed(updating)) << updating.name().toStdString();
    auto* exit = d.control<QPushButton>("iodone");
    const QColor idle = faceColour(d.form(), exit);
    EXPECT_TRUE(isGreen(idle)) << idle.name().toStdString();

    // Each value of the analog-output page in the room its control has.
    QStringList names;
    for (int k = 1; k <= 4; ++k)
        names << QString("ao%1").arg(k) << QString("raw%1").arg(k - 1) << QString("status%1").arg(k - 1)
              << QString("action%1").arg(k - 1);
    for (int k = 0; k < 8; ++k)
        names << QString("minmax%1").arg(k);
    QStringList cut;
    for (const QString& name : names) {
        auto* l = d.control<QLabel>(name);
        ASSERT_NE(l, nullptr) << name.toStdString();
        EXPECT_FALSE(l->text().isEmpty()) << name.toStdString();
        if (l->contentsRect().width() < l->fontMetrics().horizontalAdvance(l->text()))
            cut << name + " \"" + l->text() + "\" in " + QString::number(l->contentsRect().width());
    }
    EXPECT_TRUE(cut.isEmpty()) << cut.join(", ").toStdString();
    EXPECT_EQ(d.control<QLabel>("ao1")->text(), "8.8984");
    EXPECT_EQ(d.control<QLabel>("status3")->text(), "OFF");
    EXPECT_EQ(d.control<QLabel>("minmax0")->text(), "255");
    // The whole window still fits the screen and reads whole.
    const QStringList faults = windowfit::inspect(d.form(), "dostat-live");
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();

    board->setReplyDelay(0);
    exit->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
}

} // namespace
