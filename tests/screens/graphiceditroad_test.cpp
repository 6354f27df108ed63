// End to end: the program connects to the simulated board over a
// loopback TCP port; "Graphic View" from the menu, Programming Mode, "Edit
// Graphics"; a new element is created, dragged into place with the mouse and
// saved into the job's graphics file.

#include "app/openjob.h"
#include "common/dialogs.h"
#include "screens/graphic.h"
#include "screens/graphicedit.h"
#include "screens/graphics/graphicsfile.h"
#include "support/liveroadfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

class GraphicEditRoad : public LiveRoad {
protected:
    // Types into a box as a user does: a click into it, then the keys.
    static void type(QLineEdit* box, const QString& text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        pumpEvents(5);
        box->selectAll();
        QTest::keyClicks(box, text);
    }
};

} // namespace

TEST_F(GraphicEditRoad, NewElementFromTheMenuIntoTheGraphicsFile)
{
    connectAndOpenJob("Plaza_001.KVL");
    Form1& f = form1();
    f.setAddressbox("1");

    QAction* view = f.mainWindow()->findChild<QAction*>("mnugraphic");
    ASSERT_NE(view, nullptr);
    view->trigger();
    Graphic& g = graphic();
    ASSERT_TRUE(g.isVisible());
    g.form()->findChild<QAction*>("mnuprogmode")->trigger();
    pumpEvents(20);
    board->clearLog();
    g.form()->findChild<QAction*>("mnubuttons")->trigger();
    GraphicEdit& e = graphicedit();
    ASSERT_TRUE(e.isVisible());

    // A caption for screen 0, then a new analog-input box on it.
    auto* list = e.control<QListWidget>("buttondat");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    type(e.bdat(1), "Plant");
    EXPECT_EQ(g.selector(0)->text(), QStringLiteral("Plant"));
    e.labeltype()->setCurrentIndex(2);
    emit e.labeltype()->activated(2);
    e.control<QPushButton>("addnew")->click();
    type(e.bdat(0), "Boiler 1");
    type(e.bdat(3), "1");
    type(e.bdat(4), "3");
    e.control<QPushButton>("aigenerate")->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    QLineEdit* box = g.box(101);
    ASSERT_NE(box, nullptr);

    auto* image = g.form()->findChild<QWidget*>("imagedat");
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(300, 200));
    QTest::mouseMove(image, QPoint(350, 250));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(400, 300));
    EXPECT_TRUE(box->isVisible());
    e.control<QPushButton>("saveall")->click();

    screens::GraphicsFile file;
    ASSERT_TRUE(file.open(screens::GraphicsFile::pathFor(homeFile("Plaza")), nullptr));
    EXPECT_EQ(file.record(0), QStringLiteral("Plant"));
    EXPECT_EQ(file.record(100), QStringLiteral("102"));
    EXPECT_EQ(file.record(101), QStringLiteral("0,AIDATA,Boiler 1,1,3,5672.5,4372.5,655,255,101,0,000.0"));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();

    // Editing is the graphics file's alone: the poll is off, nothing goes to the board.
    EXPECT_TRUE(board->requests().isEmpty());

    e.control<QPushButton>("Close")->click();
    g.form()->findChild<QAction*>("mnuexit")->trigger();
    EXPECT_FALSE(g.isLoaded());
}
