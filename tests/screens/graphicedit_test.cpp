// The element editor over the graphic window and a job's graphics file:
// button states, Add New, Create Label, Delete, Save, Browse, stepping, and
// placing an element with the mouse.

#include "app/livedata.h"
#include "app/openers.h"
#include "app/openjob.h"
#include "common/dialogs.h"
#include "fakelivedata.h"
#include "screens/graphic.h"
#include "screens/graphicedit.h"
#include "screens/placement.h"
#include "screens/register.h"
#include "support/linkfixture.h"
#include "support/specialfiles.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace tvx;
using namespace tvx::screens;
using namespace tvx::test;

namespace {

// Fixture that writes a small graphics file into the job folder, opens the graphic window on it
// and loads the element editor. Each test starts with that file on disk and the editor showing the
// "Setup Buttons" page. The helpers read widgets by object name and re-read the file from disk.
class GraphicEditTest : public LinkTest {
protected:
    // Order matters here: the live-data provider and job path are set before anything reads them.
    // The graphics file is written before the graphic window opens, so the window loads these
    // records rather than an empty file.
    void SetUp() override
    {
        LinkTest::SetUp();
        screens::registerWindows();
        // Live-data queries from the screens are answered by the fixture's own fake, which the
        // lambda returns by address.
        livedata::setLiveData([this] { return &live; });
        openjob().jobpath = home();
        Dialogs::clear();
        // Record 0 holds screen 0's caption, record 33 its picture path and record 66 the X adjust
        // factor of 1.5. Records 101 to 104 are elements, and 103 is one already marked deleted.
        // In each element record the third field is the name, the sixth and seventh are the
        // position, and the eighth and ninth the size.
        GraphicsFile g;
        ASSERT_TRUE(g.open(GraphicsFile::pathFor(home()), nullptr));
        const std::pair<int, const char*> recs[] = {
            {0, "Boiler Room"},
            {66, "1.5"},
            {33, ""},
            {101, "0,AIDATA,Supply Air,3,1,2000,3000,655,255,101,0,000.0"},
            {102, "0,SETPOINTDATA,Heat SP,3,1,2000,3600,655,255,102,0,000.0"},
            {103, "0,Deleted,*,*,*,*,*,*,*,103,0,000.0"},
            {104, "0,AIDATA,Outside Air,3,2,4000,3000,855,255,104,0,000.0"},
        };
        for (const auto& [i, t] : recs)
            g.setRecord(i, QString::fromLatin1(t));
        // Record 100 holds the next free element record number. Add New later writes to 105 and
        // bumps this to 106.
        g.setRecord(100, QStringLiteral("105"));
        ASSERT_TRUE(g.write(nullptr));

        // The window is put in programming mode before the editor is opened from its menu. Picking
        // up elements with the mouse only works in programming mode.
        ASSERT_TRUE(openers::open(QStringLiteral("graphic")));
        graphicAction("mnuprogmode")->trigger();
        graphicAction("mnubuttons")->trigger();
        ASSERT_TRUE(ed().isLoaded());
    }
    // The live-data provider is cleared before the base teardown, so no call can reach the
    // fixture's fake after the fixture is destroyed.
    void TearDown() override
    {
        livedata::setLiveData({});
        LinkTest::TearDown();
    }
    GraphicEdit& ed() { return graphicedit(); }
    QAction* graphicAction(const char* name)
    {
        return graphic().form()->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Looks a button up by its object name among the editor's controls.
    QPushButton* button(const char* name) { return ed().control<QPushButton>(QString::fromLatin1(name)); }
    // Returns the text of entry box i. The tests use 0 for the name, 1 for a screen caption, 2 for
    // a picture path, 3 and 4 for the address fields, 5 and 6 for the position, and 7 and 8 for
    // the size.
    QString box(int i) { return ed().bdat(i)->text(); }
    // Sets the type list's index and then runs the editor's click handler, so the page, the
    // typedata and the box states all follow the choice.
    void chooseType(int i)
    {
        ed().labeltype()->setCurrentIndex(i);
        ed().labeltype_Click();
    }
    // Opens a fresh GraphicsFile on each call, so the result is what is on disk, not the graphic
    // window's copy held in memory.
    QString onDisk(int r)
    {
        GraphicsFile f;
        EXPECT_TRUE(f.open(GraphicsFile::pathFor(home()), nullptr));
        return f.record(r);
    }
    // The enabled state of entry boxes, Save, Browse, Delete, Add New, Create.
    QString states()
    {
        QString s;
        for (QWidget* w : std::initializer_list<QWidget*>{ed().bdat(0), button("saveall"), button("browsebut"),
                                                          button("deletelabel"), button("addnew"),
                                                          button("aigenerate")})
            s += w->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }
    // Sends one synthetic left-button mouse event straight to the widget at point p.
    void mouse(QWidget* w, QEvent::Type t, QPoint p)
    {
        // Qt's convention is followed here. A move reports no button but the left one held, a
        // press reports the left button held, and a release reports the left button with nothing
        // held afterwards.
        QMouseEvent e(t, QPointF(p), w->mapToGlobal(QPointF(p)), t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

    // The fake live-data source handed out by the provider set in SetUp.
    FakeLive live;
};

// Checks the editor's start state, screen captions, the Browse dialog and the switch to an element
// page, then closing.
TEST_F(GraphicEditTest, ButtonPageCaptionsAndPictures)
{
    GraphicEdit& e = ed();
    EXPECT_EQ(e.form()->windowTitle(), QStringLiteral("Graphics Edit Box"));
    EXPECT_EQ(e.labeltype()->currentText(), QStringLiteral("Setup Buttons"));
    EXPECT_EQ(e.labeltype()->count(), 15);
    EXPECT_EQ(e.digit()->count(), 6);
    EXPECT_TRUE(e.control<QFrame>(QStringLiteral("tabinfo(0)"))->isVisibleTo(e.form()));
    EXPECT_FALSE(e.control<QFrame>(QStringLiteral("tabinfo(1)"))->isVisibleTo(e.form()));
    // "000010" reads as entry boxes, Save, Browse and Delete off, Add New on, Create off. With no
    // screen chosen, only Add New can be pressed.
    EXPECT_EQ(states(), QStringLiteral("000010"));
    EXPECT_FALSE(e.bdat(9)->isVisibleTo(e.form()));
    EXPECT_TRUE(graphic().form()->findChild<QLabel*>(QStringLiteral("Label5(0)"))->isVisibleTo(graphic().form()));

    // A screen chosen with "Setup Buttons" opens the boxes.
    e.buttondat_Click(0);
    // Once a screen is chosen, everything except Create opens up.
    EXPECT_EQ(states(), QStringLiteral("111110"));
    EXPECT_EQ(box(1), QStringLiteral("Boiler Room"));
    e.bdat(1)->setText(QStringLiteral("Plant Room"));
    EXPECT_EQ(graphic().selector(0)->text(), QStringLiteral("Plant Room"));

    // Browse: a cancelled dialog keeps the path; a chosen file goes in at
    // once and reaches the file with the next save.
    e.bdat(2)->setText(QStringLiteral("/pics/old.bmp"));
    // An empty queued file name stands for a cancelled Open File dialog.
    Dialogs::queueFile(QString());
    button("browsebut")->click();
    EXPECT_EQ(box(2), QStringLiteral("/pics/old.bmp"));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    ASSERT_FALSE(Dialogs::shown().empty());
    EXPECT_EQ(Dialogs::shown().back().title, QStringLiteral("Open File"));
    EXPECT_EQ(Dialogs::shown().back().text, QStringLiteral("All Pictures(*.*)|*.* "));
    Dialogs::queueFile(QStringLiteral("/pics/new.bmp"));
    button("browsebut")->click();
    // The chosen path goes into the window's in-memory record 33 only. The disk copy stays empty
    // until Save is pressed.
    EXPECT_EQ(graphic().file().record(33), QStringLiteral("/pics/new.bmp"));
    EXPECT_EQ(onDisk(33), QString());
    // Save writes both the picture path and the caption edited above, which the selector already
    // showed.
    button("saveall")->click();
    EXPECT_EQ(onDisk(33), QStringLiteral("/pics/new.bmp"));
    EXPECT_EQ(onDisk(0), QStringLiteral("Plant Room"));

    // Choosing an element type shows the element page, shuts the boxes.
    chooseType(8);
    EXPECT_TRUE(e.control<QFrame>(QStringLiteral("tabinfo(1)"))->isVisibleTo(e.form()));
    EXPECT_EQ(e.control<QLabel>(QStringLiteral("Label4(2)"))->text(), QStringLiteral("Schedule# (0-223)"));
    EXPECT_EQ(graphic().typedata, QStringLiteral("SCHEDULEPOSITIONDATA"));
    EXPECT_EQ(states(), QStringLiteral("000010"));

    // Closing hides the coordinate labels.
    button("Close")->click();
    EXPECT_FALSE(e.isLoaded());
    EXPECT_FALSE(graphic().form()->findChild<QLabel*>(QStringLiteral("Label5(0)"))->isVisibleTo(graphic().form()));
}

// Walks one element from Add New to Create, places it with the mouse, saves it, and then checks
// that a drop after a second Add New is ignored.
TEST_F(GraphicEditTest, AddNewCreateLabelDragDropAndSave)
{
    GraphicEdit& e = ed();
    Graphic& g = graphic();
    chooseType(2);
    e.buttondat_Click(0);
    EXPECT_EQ(box(0), QStringLiteral("Supply Air")); // the screen's first element of the type
    EXPECT_EQ(states(), QStringLiteral("000010"));

    // Add New leaves the list position and sets increcord, so the next Create takes the record
    // number from record 100.
    button("addnew")->click();
    // "101001" means the entry boxes, Browse and Create are on, while Save, Delete and Add New are
    // off until Create succeeds.
    EXPECT_EQ(states(), QStringLiteral("101001"));
    EXPECT_FALSE(g.scontrol);
    EXPECT_TRUE(g.increcord);
    EXPECT_EQ(box(0), QString());
    // Position and size are kept from the Supply Air element shown before Add New; only the name
    // is blanked.
    EXPECT_EQ(box(5) + QLatin1Char('/') + box(6) + QLatin1Char('/') + box(7) + QLatin1Char('/') + box(8),
              QStringLiteral("2000/3000/655/255"));
    EXPECT_EQ(e.digit()->currentText(), QStringLiteral("000.0"));

    // Duplicate names, of any screen and type, deleted ones included.
    struct Dup { const char* name; bool refused; };
    // The name check is case-sensitive, which is why "supply air" passes it. It then fails the
    // empty-width check, because box 7 is cleared below. "*" is refused because the deleted record
    // 103 carries that name.
    const Dup dups[] = {{"Supply Air", true}, {"Heat SP", true}, {"*", true}, {"supply air", false}};
    e.bdat(4)->setText(QStringLiteral("2"));
    e.bdat(7)->clear();
    for (const Dup& d : dups) {
        Dialogs::clear();
        e.bdat(0)->setText(QString::fromLatin1(d.name));
        button("aigenerate")->click();
        EXPECT_EQ(Dialogs::shownTexts().value(0), d.refused ? QStringLiteral("Duplicate Name..Try Again!")
                                                            : QStringLiteral("You Must Fill In All Text Boxes"))
            << d.name;
        // Nothing was saved and the buttons did not switch.
        EXPECT_EQ(states(), QStringLiteral("101001")) << d.name;
        EXPECT_EQ(g.recordnum(), 105);
        EXPECT_EQ(onDisk(105), QString());
    }

    // Name and board address may be empty; the width may not.
    Dialogs::clear();
    e.bdat(0)->setText(QStringLiteral("Return Air"));
    e.bdat(3)->setText(QStringLiteral("3"));
    e.bdat(7)->setText(QStringLiteral("855"));
    button("aigenerate")->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(u'|').toStdString();
    // A successful Create switches the buttons back to the after-selection state and writes record
    // 105 at once.
    EXPECT_EQ(states(), QStringLiteral("111110"));
    EXPECT_EQ(onDisk(105), QStringLiteral("0,AIDATA,Return Air,3,2,2000,3000,855,255,105,0,000.0"));
    // The next free record number moves on by one.
    EXPECT_EQ(onDisk(100), QStringLiteral("106"));
    EXPECT_TRUE(g.scontrol);
    EXPECT_FALSE(g.increcord);
    QLineEdit* b = g.box(105);
    ASSERT_NE(b, nullptr);

    // Drag and drop with the mouse on the background image: the box is
    // centred on the drop point and the element saved.
    auto* image = g.form()->findChild<QWidget*>(QStringLiteral("imagedat"));
    ASSERT_NE(image, nullptr);
    // A move only updates the coordinate labels, at 15 units a pixel: 100 gives 1500 and 150 gives
    // 2250.
    mouse(image, QEvent::MouseMove, QPoint(100, 150));
    EXPECT_EQ(g.form()->findChild<QLabel*>(QStringLiteral("Label5(0)"))->text(), QStringLiteral("1500"));
    EXPECT_EQ(g.form()->findChild<QLabel*>(QStringLiteral("Label5(1)"))->text(), QStringLiteral("2250"));
    // The press picks up the element: its box hides and the editor takes the press point as the
    // position, 140 × 15 = 2100 and 200 × 15 = 3000.
    mouse(image, QEvent::MouseButtonPress, QPoint(140, 200));
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(box(5), QStringLiteral("2100"));
    EXPECT_EQ(box(6), QStringLiteral("3000"));
    auto* outline = g.form()->findChild<QFrame*>(QStringLiteral("dragoutline"));
    ASSERT_NE(outline, nullptr);
    EXPECT_TRUE(outline->isVisible());
    mouse(image, QEvent::MouseMove, QPoint(190, 250));
    // The release at (200, 260) is the drop point, at 3000 by 3900 units.
    mouse(image, QEvent::MouseButtonRelease, QPoint(200, 260));
    EXPECT_TRUE(b->isVisible());
    EXPECT_FALSE(outline->isVisible());
    // The drop centres the box on the drop point. X is 3000 − 855/2 = 2572.5 and Y is 3900 − 255/2
    // = 3772.5.
    EXPECT_EQ(box(5), QStringLiteral("2572.5"));
    EXPECT_EQ(box(6), QStringLiteral("3772.5"));
    EXPECT_EQ(b->geometry().topLeft(), QPoint(171, 251));
    EXPECT_EQ(onDisk(105), QStringLiteral("0,AIDATA,Return Air,3,2,2572.5,3772.5,855,255,105,0,000.0"));

    // On the bare picture the drop only moves the box and the editor's
    // position; the save from the editor writes it.
    auto& p = placement();
    // A press on the bare picture followed by a drop there updates only the box and the editor's
    // Y, 3000 − 127.5 = 2872.5. Record 105 keeps its old Y until Save.
    p.picture1_MouseDown(900, 900);
    p.picture1_DragDrop(b, 3000, 3000);
    EXPECT_EQ(box(5), QStringLiteral("2572.5"));
    EXPECT_EQ(onDisk(105), QStringLiteral("0,AIDATA,Return Air,3,2,2572.5,3772.5,855,255,105,0,000.0"));
    button("saveall")->click();
    EXPECT_EQ(onDisk(105), QStringLiteral("0,AIDATA,Return Air,3,2,2572.5,2872.5,855,255,105,0,000.0"));

    // The screenshot shows the edited screen beside the editor.
    pumpEvents(50);
    EXPECT_TRUE(g.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("graphicedit-screen.png")));
    EXPECT_TRUE(e.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("graphicedit-window.png")));

    // After "Add New" a drop on the image does nothing: the box stays hidden.
    button("addnew")->click();
    // The editor is reloaded with record 105 while still in the Add New state, so the drop below
    // meets an editor that has not yet created an element.
    e.loadeditbox(splitElement(onDisk(105)));
    p.Image1_MouseDown(1000, 1000);
    p.Image1_DragDrop(b, 3000, 3000);
    EXPECT_FALSE(b->isVisible());
    EXPECT_EQ(onDisk(105), QStringLiteral("0,AIDATA,Return Air,3,2,2572.5,2872.5,855,255,105,0,000.0"));
}

// An element is only picked up in programming mode, with a name in box 0 and an element type (not
// "Setup Buttons") chosen.
TEST_F(GraphicEditTest, PickUpNeedsProgrammingModeATypeAndAName)
{
    Graphic& g = graphic();
    GraphicEdit& e = ed();
    chooseType(2);
    e.buttondat_Click(0);
    QLineEdit* b = g.box(101);
    ASSERT_NE(b, nullptr);
    auto& p = placement();

    // Status Mode: the labels follow, nothing is picked up.
    graphicAction("mnustatmode")->trigger();
    p.Image1_MouseDown(600, 600);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(box(5), QStringLiteral("2000"));
    // Programming mode is restored for the checks that follow.
    graphicAction("mnuprogmode")->trigger();

    // No name: nothing.
    e.bdat(0)->setText(QString());
    p.Image1_MouseDown(600, 600);
    EXPECT_TRUE(b->isVisible());
    e.bdat(0)->setText(QStringLiteral("Supply Air"));

    // "Setup Buttons": nothing.
    chooseType(1);
    p.Image1_MouseDown(600, 600);
    EXPECT_TRUE(b->isVisible());

    chooseType(2);
    p.Image1_MouseDown(600, 600);
    EXPECT_FALSE(b->isVisible());
    // The editor takes the press point, here already in units, as the position.
    EXPECT_EQ(box(5), QStringLiteral("600"));
    p.Image1_DragDrop(b, 3000, 3000);
    EXPECT_TRUE(b->isVisible());
    // The drop centres Supply Air's 655 by 255 box: 3000 − 327.5 = 2672.5 and 3000 − 127.5 =
    // 2872.5. The drop also saves the record.
    EXPECT_EQ(onDisk(101), QStringLiteral("0,AIDATA,Supply Air,3,1,2672.5,2872.5,655,255,101,0,000.0"));
}

// A press looks up the element's box through the type currently in the type list. When the type,
// the shown screen or the box no longer match the loaded record, error dialogs appear and nothing
// moves.
TEST_F(GraphicEditTest, APressFindsTheBoxByTheTypeList)
{
    Graphic& g = graphic();
    GraphicEdit& e = ed();
    auto& p = placement();
    auto* image = g.form()->findChild<QWidget*>(QStringLiteral("imagedat"));
    const QString heatSp = onDisk(102);
    const QString noBox = QStringLiteral("No label Created Press Create Label Button");
    const QString noControl = QStringLiteral("File Error  340  Control array element '1' doesn't exist");
    // The editor shows the setpoint entry of record 102; the type list is
    // then put on another kind, or the box is gone.
    struct Case {
        const char* what;
        int type;
        int screen;      // the screen shown at the press
        bool deleted;    // the element deleted first
        bool onImage;    // press on the image, else on the bare picture
    };
    // Each case loads Heat SP (record 102, type 6) first and then breaks the match in one way. The
    // editor's position must stay at 2000 by 3600 in all of them.
    const Case cases[] = {
        {"other kind, image", 2, 0, false, true},
        {"other kind, picture", 13, 0, false, false},
        {"other screen shown", 6, 2, false, true},
        {"deleted", 6, 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chooseType(6);
        e.buttondat_Click(0);
        ASSERT_EQ(e.loadedRecord(), 102);
        QLineEdit* b = g.box(102);
        ASSERT_NE(b, nullptr);
        if (c.deleted) {
            e.deletelabel_Click();
            ASSERT_EQ(g.box(102), nullptr);
            e.loadeditbox(splitElement(heatSp));
        }
        if (c.screen != 0)
            g.selector(c.screen)->click();
        chooseType(c.type);
        Dialogs::clear();
        if (c.onImage) {
            mouse(image, QEvent::MouseButtonPress, QPoint(140, 200));
            mouse(image, QEvent::MouseButtonRelease, QPoint(200, 260));
            // A press and release on the image shows both messages in this order. A press on the
            // bare picture shows only the control error.
            EXPECT_EQ(Dialogs::shownTexts(), (QStringList{noBox, noControl}));
        } else {
            p.picture1_MouseDown(900, 900);
            EXPECT_EQ(Dialogs::shownTexts(), QStringList{noControl});
        }
        EXPECT_EQ(p.dragged(), nullptr);
        EXPECT_EQ(box(5), QStringLiteral("2000"));
        EXPECT_EQ(box(6), QStringLiteral("3600"));
        if (!c.deleted) {
            EXPECT_EQ(onDisk(102), heatSp);
            if (c.screen == 0) {
                EXPECT_TRUE(b->isVisible());
                // 2000 / 15 × 1.5 = 200 across, and 3600 / 15 = 240 down.
                EXPECT_EQ(b->geometry().topLeft(), QPoint(200, 240)); // X adjust 1.5
            }
        }
        // Each case ends back on screen 0, so the next case starts from the same screen.
        g.selector(0)->click();
    }
    // A drop reached with the type list on another kind moves and saves nothing.
    chooseType(2);
    e.buttondat_Click(0);
    QLineEdit* supply = g.box(101);
    ASSERT_NE(supply, nullptr);
    chooseType(6);
    // Supply Air's record is loaded while the type list is on the setpoint type, so the drop finds
    // no matching box.
    e.loadeditbox(splitElement(onDisk(101)));
    Dialogs::clear();
    p.Image1_DragDrop(supply, 3000, 3000);
    // The drop reports a missing control, and neither the record nor the editor's position
    // changes.
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{QStringLiteral("File Error  340  Control array element '0' doesn't exist")});
    EXPECT_EQ(onDisk(101), QStringLiteral("0,AIDATA,Supply Air,3,1,2000,3000,655,255,101,0,000.0"));
    EXPECT_EQ(box(5), QStringLiteral("2000"));
}

// The arrow keys in the screen list choose the screen as a click does.
TEST_F(GraphicEditTest, ArrowKeysChooseAScreenAsAClickDoes)
{
    GraphicEdit& e = ed();
    chooseType(2);
    auto* list = e.control<QListWidget>(QStringLiteral("buttondat"));
    auto* rpos = e.control<QLabel>(QStringLiteral("rpos"));
    // The shown record must differ before the key press, so the later check proves the key loaded
    // record 101.
    ASSERT_NE(rpos->text(), QStringLiteral("101"));
    list->setCurrentRow(-1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(rpos->text(), QStringLiteral("101"));
    EXPECT_EQ(box(0), QStringLiteral("Supply Air"));
    EXPECT_EQ(box(1), QStringLiteral("Boiler Room"));
    QTest::keyClick(list, Qt::Key_Down);
    // The second Down moves to screen 1. Its caption, record 1, was never written, so box 1 is
    // empty.
    EXPECT_EQ(e.editscreen, 1);
    EXPECT_EQ(box(1), QString());
    QTest::keyClick(list, Qt::Key_Up);
    EXPECT_EQ(e.editscreen, 0);
    EXPECT_EQ(box(1), QStringLiteral("Boiler Room"));
}

// On the "Setup Buttons" page, Delete writes the screen captions and leaves element records and
// the next-record counter alone.
TEST_F(GraphicEditTest, DeleteOnSetupButtonsSavesTheCaptions)
{
    GraphicEdit& e = ed();
    chooseType(1);
    e.buttondat_Click(4);
    e.bdat(1)->setText(QStringLiteral("Chillers"));
    // The caption for screen 4 is in the editor only until Delete is pressed.
    EXPECT_EQ(onDisk(4), QString());
    button("deletelabel")->click();
    EXPECT_EQ(onDisk(4), QStringLiteral("Chillers"));
    EXPECT_EQ(onDisk(0), QStringLiteral("Boiler Room"));
    EXPECT_EQ(onDisk(101), QStringLiteral("0,AIDATA,Supply Air,3,1,2000,3000,655,255,101,0,000.0"));
    EXPECT_EQ(onDisk(100), QStringLiteral("105"));
    EXPECT_EQ(e.control<QListWidget>(QStringLiteral("buttondat"))->item(4)->text(), QStringLiteral("Chillers"));
}

// Next and Prev walk the screen's elements of the chosen type by record number. Delete rewrites a
// record in place as a deleted one.
TEST_F(GraphicEditTest, SteppingAndDelete)
{
    GraphicEdit& e = ed();
    Graphic& g = graphic();
    chooseType(2);
    e.buttondat_Click(0);
    auto* rpos = e.control<QLabel>(QStringLiteral("rpos"));
    EXPECT_EQ(rpos->text(), QStringLiteral("101"));

    button("nextlabel")->click();
    EXPECT_EQ(box(0), QStringLiteral("Outside Air"));
    // Record 103 is skipped: it is marked deleted and no longer of this type.
    EXPECT_EQ(rpos->text(), QStringLiteral("104"));
    EXPECT_EQ(states(), QStringLiteral("111110"));

    // Past the last: fields blank, boxes shut.
    button("nextlabel")->click();
    EXPECT_EQ(box(0), QString());
    EXPECT_EQ(box(7), QString());
    EXPECT_EQ(states(), QStringLiteral("000010"));

    // Stepping goes on from the last record looked at.
    button("prevlabel")->click();
    // Prev goes back from 104, the last record shown, not from the blank position past the end.
    EXPECT_EQ(box(0), QStringLiteral("Supply Air"));
    EXPECT_EQ(states(), QStringLiteral("111110"));

    // Delete marks the record in place and removes the box.
    ASSERT_NE(g.box(101), nullptr);
    button("deletelabel")->click();
    EXPECT_EQ(g.box(101), nullptr);
    // The editor shows the deleted record as written: name "*" and type "Deleted".
    EXPECT_EQ(box(0), QStringLiteral("*"));
    EXPECT_EQ(g.typedata, QStringLiteral("Deleted"));
    EXPECT_EQ(onDisk(101), QStringLiteral("0,Deleted,*,*,*,*,*,*,*,101,0,000.0"));
    // Deleting neither frees nor reuses record numbers, so the counter is unchanged.
    EXPECT_EQ(onDisk(100), QStringLiteral("105"));
    EXPECT_EQ(onDisk(104), QStringLiteral("0,AIDATA,Outside Air,3,2,4000,3000,855,255,104,0,000.0"));

    // Changing an element from the editor and saving writes its own record.
    chooseType(2);
    e.buttondat_Click(0);
    EXPECT_EQ(box(0), QStringLiteral("Outside Air"));
    button("prevlabel")->click(); // nothing before 104 now
    EXPECT_EQ(rpos->text(), QStringLiteral("101"));
    button("nextlabel")->click();
    ASSERT_EQ(rpos->text(), QStringLiteral("104"));
    e.bdat(4)->setText(QStringLiteral("5"));
    e.digit()->setEditText(QStringLiteral("ON-OFF"));
    button("saveall")->click();
    EXPECT_EQ(onDisk(104), QStringLiteral("0,AIDATA,Outside Air,3,5,4000,3000,855,255,104,0,ON-OFF"));
    // A save keeps the adjustment factors, also when screen 0 was never chosen.
    button("Close")->click();
    // The editor is reopened from the menu and screen 2 is chosen without first choosing screen 0,
    // so the factors must come from the file, not from the editor's screen 0 fields.
    graphicAction("mnubuttons")->trigger();
    EXPECT_EQ(e.loadedRecord(), 0);
    e.buttondat_Click(2);
    button("saveall")->click();
    EXPECT_EQ(onDisk(66), QStringLiteral("1.5"));
    // Record 67, empty in the fixture's file, is written as "0".
    EXPECT_EQ(onDisk(67), QStringLiteral("0"));
    EXPECT_EQ(onDisk(104), QStringLiteral("0,AIDATA,Outside Air,3,5,4000,3000,855,255,104,0,ON-OFF"));
    EXPECT_EQ(onDisk(100), QStringLiteral("105"));
}

// Unloading the graphic window unloads the editor too. A reopened window follows the mouse on its
// own picture: 20 × 15 = 300.
TEST_F(GraphicEditTest, EditorGoesWithTheGraphicWindow)
{
    graphic().unload(UnloadMode::Code);
    EXPECT_FALSE(ed().isLoaded());
    // Loaded again, the mouse is followed on the new picture.
    ASSERT_TRUE(openers::open(QStringLiteral("graphic")));
    auto* image = graphic().form()->findChild<QWidget*>(QStringLiteral("imagedat"));
    mouse(image, QEvent::MouseMove, QPoint(10, 20));
    EXPECT_EQ(graphic().form()->findChild<QLabel*>(QStringLiteral("Label5(1)"))->text(), QStringLiteral("300"));
}

// A graphics file the window could not read (a FIFO, another user's file)
// is the same afterwards, whatever the editor saves; one longer than its
// 2001 records is read, and the editor's saves keep what follows them.
TEST_F(GraphicEditTest, AFileTheWindowCouldNotReadIsNeverWrittenOver)
{
    // Reopens the window with a clean dialog queue and returns to the editor's starting page. It
    // is used after each change to the file on disk.
    const QString path = GraphicsFile::pathFor(home());
    auto reopen = [this] {
        graphic().unload(UnloadMode::Code);
        Dialogs::clear();
        ASSERT_TRUE(openers::open(QStringLiteral("graphic")));
        graphicAction("mnuprogmode")->trigger();
        graphicAction("mnubuttons")->trigger();
        ASSERT_TRUE(ed().isLoaded());
    };
    auto saveCaption = [this] {
        chooseType(1);
        ed().buttondat_Click(4);
        ed().bdat(1)->setText(QStringLiteral("Chillers"));
        button("deletelabel")->click();
    };
    // The file's bytes are kept so the unreadable case can be compared with them afterwards.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray saved = f.readAll();
    f.close();

    {
        // The file is made unreadable for the duration of this block. The window must report it at
        // open and refuse to write at save.
        OtherUsersFile other(home(), path);
        ASSERT_TRUE(other.made());
        reopen();
        EXPECT_EQ(Dialogs::shownTexts().value(0), QStringLiteral("Invalid File Name"));
        Dialogs::clear();
        saveCaption();
        // The save reports that the file could not be read and was not written, and the bytes on
        // disk match those saved earlier.
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Error  75  graphics.txt could not be read "
                                                     "(Path/File access error) and has not been written"});
        graphic().unload(UnloadMode::Code);
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), saved);
    f.close();

    // The real file is moved aside and a FIFO takes its path, so a blocking read or a write must
    // not replace it with a regular file.
    ASSERT_TRUE(QFile::rename(path, path + ".kept"));
    ASSERT_TRUE(makeFifo(path));
    reopen();
    EXPECT_EQ(Dialogs::shownTexts().value(0), QStringLiteral("Invalid File Name"));
    Dialogs::clear();
    saveCaption();
    // The save gives exactly one message, and the path still holds the FIFO.
    EXPECT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_FALSE(QFileInfo(path).isFile());
    graphic().unload(UnloadMode::Code);

    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::rename(path + ".kept", path));
    // Ten bytes appended after the last record. The file is then longer than the window's records,
    // yet it opens without a message.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("0123456789");
    f.close();
    reopen();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    saveCaption();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(onDisk(4), QStringLiteral("Chillers"));
    EXPECT_EQ(onDisk(101), QStringLiteral("0,AIDATA,Supply Air,3,1,2000,3000,655,255,101,0,000.0"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray after = f.readAll();
    // The file holds 2001 records of 128 bytes. The save rewrites them in place and keeps the ten
    // extra bytes at the end.
    EXPECT_EQ(after.size(), 2001 * 128 + 10);
    EXPECT_TRUE(after.endsWith("0123456789"));
}

} // namespace
