// The "Graphic View" window over a job's graphics file, with a stand-in for
// the status window: screens, boxes, modes, the Edit / "Send To Controller"
// button and the refresh tick's hooks.

#include "app/form1.h"
#include "app/livedata.h"
#include "app/openers.h"
#include "app/openjob.h"
#include "common/dialogs.h"
#include "fakelivedata.h"
#include "link/form6.h"
#include "screens/graphic.h"
#include "screens/register.h"
#include "support/linkfixture.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QRandomGenerator>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <map>

using namespace tvx;
using namespace tvx::screens;
using namespace tvx::test;

namespace {

class GraphicTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        screens::registerWindows();
        livedata::setLiveData([this] { return &live; });
        openjob().jobpath = home();
        // A job's board file is open, that of board 3, which the screens
        // show: the refresh and the sends need one, and a screen writes only
        // a board the job has a file of.
        ASSERT_TRUE(QDir(home()).mkpath("Site"));
        ASSERT_TRUE(QFile(homeFile("Site/board3.KVL")).open(QIODevice::WriteOnly));
        ASSERT_TRUE(form1().openBoardFile(homeFile("Site/board3.KVL")));
        form1().setAddressbox(QStringLiteral("3"));
        Dialogs::clear();
    }
    void TearDown() override
    {
        livedata::setLiveData({});
        LinkTest::TearDown();
    }
    // A graphics file with the given records (index, text).
    void writeFile(std::initializer_list<std::pair<int, const char*>> recs)
    {
        GraphicsFile g;
        ASSERT_TRUE(g.open(GraphicsFile::pathFor(home()), nullptr));
        int last = 100;
        for (const auto& [i, t] : recs) {
            g.setRecord(i, QString::fromLatin1(t));
            last = std::max(last, i);
        }
        g.setRecord(100, QString::number(last + 1));
        ASSERT_TRUE(g.write(nullptr));
    }
    QLineEdit* named(const char* name) { return graphic().form()->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    QAction* action(const char* name) { return graphic().form()->findChild<QAction*>(QString::fromLatin1(name)); }
    QPushButton* edit() { return graphic().control<QPushButton>(QStringLiteral("edit")); }

    FakeLive live;
};

const std::initializer_list<std::pair<int, const char*>> kScreens = {
    {0, "Boiler Room"},
    {2, "Roof"},
    {101, "0,LOGICVAR,Mode,4,800,3240,2400,855,285,101,0,0000"},
    {102, "0,AIDATA,Supply Air,3,1,2000,3000,655,255,102,0,000.0"},
    {103, "0,SETPOINTDATA,Heat SP,3,1,2000,3600,655,255,103,0,000.0"},
    {104, "2,DODATA,Fan-1,3,1,1000,1000,655,255,104,0,ON-OFF"},
    {105, "0,Deleted,*,*,*,*,*,*,*,105,0,000.0"},
    {106, "0,LOGICVAR,Level,4,802,4000,2400,855,285,106,0,000.0"},
};

TEST_F(GraphicTest, OpensOnScreenZeroAndSwitchesScreens)
{
    writeFile(kScreens);
    ASSERT_TRUE(openers::open(QStringLiteral("graphic")));
    Graphic& g = graphic();
    EXPECT_EQ(g.selector(0)->text(), QStringLiteral("Boiler Room"));
    EXPECT_EQ(g.selector(1)->text(), QString());
    EXPECT_EQ(g.selector(33)->text(), QStringLiteral("&Exit"));
    EXPECT_FALSE(g.selector(0)->isEnabled());
    EXPECT_TRUE(g.selector(2)->isEnabled());
    EXPECT_TRUE(live.timer);
    EXPECT_EQ(live.interval, 1000);
    EXPECT_FALSE(edit()->isEnabled());
    EXPECT_TRUE(live.calls.contains(QStringLiteral("displayclr@")));

    ASSERT_NE(named("Supply_Air_AIDATA"), nullptr);
    EXPECT_EQ(named("Supply_Air_AIDATA")->text(), QStringLiteral("NA"));
    EXPECT_TRUE(named("Supply_Air_AIDATA")->isReadOnly());
    EXPECT_EQ(g.box(101), named("varbox(0)"));
    EXPECT_EQ(g.box(101)->toolTip(), QStringLiteral("Mode_LOGICVAR"));
    EXPECT_EQ(g.box(106)->objectName(), QStringLiteral("varbox(5)"));
    EXPECT_EQ(g.box(105), nullptr);
    EXPECT_EQ(g.box(104), nullptr);

    // The poll mask of the shown screen for the polled board.
    livedata::graphicHooks().graphicenb();
    EXPECT_EQ(live.vars["cmdenb"], QStringLiteral("10"));
    form1().setAddressbox(QStringLiteral("4"));
    livedata::graphicHooks().graphicenb();
    EXPECT_EQ(live.vars["cmdenb"], QStringLiteral("256"));

    g.selector(2)->click();
    EXPECT_EQ(g.shownscreen(), 2);
    EXPECT_NE(g.box(104), nullptr);
    EXPECT_EQ(g.box(102), nullptr);
    EXPECT_FALSE(g.screenbuilt(0));
    EXPECT_FALSE(named("varbox(0)")->isVisible()); // hidden, not removed
    EXPECT_EQ(g.box(106), nullptr);

    g.selector(0)->click();
    EXPECT_NE(g.box(102), nullptr);
    EXPECT_EQ(g.box(104), nullptr);

    g.selector(33)->click();
    EXPECT_FALSE(g.isLoaded());
    EXPECT_FALSE(live.timer);
}

// Logic-variable boxes carry their name only as a tool tip: any name does.
// A run-time text box is named by it and needs a control name.
TEST_F(GraphicTest, LogicVariableBoxesTakeAnyName)
{
    writeFile({{101, "0,LOGICVAR,2nd,4,800,3240,2400,855,285,101,0,0000"},
               {102, "0,QORLOGICVAR,3 (rd),4,72,4240,2400,855,285,102,0,0000"},
               {103, "0,AIDATA,2nd,3,1,2000,3000,655,255,103,0,000.0"}});
    graphic().show();
    Graphic& g = graphic();
    ASSERT_NE(g.box(101), nullptr);
    EXPECT_EQ(g.box(101)->toolTip(), QStringLiteral("2nd_LOGICVAR"));
    EXPECT_TRUE(g.box(101)->isVisible());
    ASSERT_NE(g.box(102), nullptr);
    EXPECT_EQ(g.box(102)->toolTip(), QStringLiteral("3__rd__QORLOGICVAR"));
    EXPECT_EQ(g.box(103), nullptr);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Label Name No Spaces Allowed"});
}

TEST_F(GraphicTest, ModesAndPasswordLevels)
{
    writeFile(kScreens);
    graphic().show();
    Graphic& g = graphic();
    action("mnubuttons")->trigger();
    EXPECT_EQ(Dialogs::shownTexts().value(0), QStringLiteral("You must be in Program Mode To Edit Graphics!!"));

    form1().passwordenb = 1;
    form1().pwlevel = 0;
    action("mnuprogmode")->trigger();
    EXPECT_EQ(Dialogs::shownTexts().value(1), QStringLiteral("You Must Have A Level (1 - 4)Password To Save Settings"));
    EXPECT_FALSE(g.gflg);
    EXPECT_FALSE(action("mnuprogmode")->isChecked());

    form1().pwlevel = 2;
    action("mnuprogmode")->trigger();
    EXPECT_TRUE(g.gflg);
    EXPECT_TRUE(action("mnuprogmode")->isChecked());
    EXPECT_FALSE(action("mnustatmode")->isChecked());
    EXPECT_FALSE(live.timer);
    EXPECT_FALSE(edit()->isEnabled());

    // Choosing a screen switches the refresh on but leaves the mode.
    g.selector(2)->click();
    EXPECT_TRUE(live.timer);
    EXPECT_TRUE(g.gflg);

    action("mnustatmode")->trigger();
    EXPECT_FALSE(g.gflg);
    EXPECT_TRUE(edit()->isEnabled());
    g.edit_Click();
    EXPECT_EQ(Dialogs::shownTexts().value(2), QStringLiteral("You Must Have A Level (3 - 4)Password To Save Settings"));
    EXPECT_EQ(edit()->text(), QStringLiteral("&Edit"));
}

TEST_F(GraphicTest, EditThenSendToController)
{
    writeFile(kScreens);
    graphic().show();
    Graphic& g = graphic();
    // A refresh of board 3 fills and marks the setpoint entry and enables Edit.
    live.vars = {{"autocnt", "0"}, {"readmask", "1023"}, {"setpcommflg", "True"}, {"aicommflg", "True"}, {"setpoint1", "700"}};
    live.fields["aitb1"] = {QStringLiteral("68.0"), std::nullopt, true};
    form6().tdelay = 2; // the last exchange was answered
    form6().timeout = 0;
    livedata::graphicHooks().loadvalue();
    EXPECT_EQ(g.box(103)->text(), QStringLiteral("70.0"));
    EXPECT_EQ(g.box(102)->text(), QStringLiteral("68.0"));
    EXPECT_TRUE(edit()->isEnabled());

    edit()->click();
    EXPECT_EQ(edit()->text(), QStringLiteral("Send To Controller"));
    EXPECT_TRUE(g.gflg);
    EXPECT_FALSE(live.timer);
    EXPECT_EQ(form6().flush, 1);

    g.box(103)->setText(QStringLiteral("72.5"));
    live.procs["soload"] = [] { return false; };
    live.calls.clear();
    edit()->click();
    EXPECT_EQ(form1().combox(), QStringLiteral("Data Transfer Failed"));
    EXPECT_EQ(edit()->text(), QStringLiteral("Send To Controller"));
    EXPECT_TRUE(live.calls.contains(QStringLiteral("soreceive@3")));
    EXPECT_TRUE(live.calls.contains(QStringLiteral("soload@3")));

    // The box shows setpoint1 in tenths ("000.0"): 72.5 puts back 725.
    live.procs["soload"] = [this] { return live.vars["setpoint1"] == QStringLiteral("725"); };
    live.vars["lvcommflg"] = QStringLiteral("False");
    g.box(106)->setText(QStringLiteral("1.5")); // typed after the first press: written
    QString written;
    live.procs["logicloadvar"] = [&] {
        written = live.vars["lvpos"] + "=" + live.vars["logicvardata"];
        return true;
    };
    edit()->click();
    EXPECT_EQ(edit()->text(), QStringLiteral("&Edit"));
    EXPECT_FALSE(g.gflg);
    EXPECT_TRUE(live.timer);
    EXPECT_EQ(written, QStringLiteral("802=15"));
}

// An entry box shows the whole value its format gives; what the user types
// is held to six characters. A Send with nothing typed into a box hands on
// the board's value as read, not the text shown.
TEST_F(GraphicTest, EntryBoxesShowWholeValuesAndAnUntypedSendKeepsTheBoards)
{
    writeFile({{101, "0,SETPOINTDATA,Heat,3,1,2000,3000,655,255,101,0,000.0"},
               {102, "0,SETPOINTDATA,Cool,3,2,2000,3600,655,255,102,0,.0000"},
               {103, "0,AOSETPOINT,Valve,3,1,2000,4200,655,255,103,0,000.0"}});
    graphic().show();
    Graphic& g = graphic();
    live.vars = {{"autocnt", "0"},          {"readmask", "1023"},   {"setpcommflg", "True"},
                 {"aocommflg", "True"},     {"setpoint1", "-32768"}, {"setpoint2", "-257"},
                 {"aosetpoint1", "32768"}};
    form6().tdelay = 2;
    form6().timeout = 0;
    livedata::graphicHooks().loadvalue();
    EXPECT_EQ(g.box(101)->text(), QStringLiteral("-3276.8"));
    EXPECT_EQ(g.box(102)->text(), QStringLiteral("-0.0257"));
    EXPECT_EQ(g.box(103)->text(), QStringLiteral("-3276.8"));

    // Typing is held to six characters.
    QLineEdit* b = g.box(102);
    b->end(false);
    QTest::keyClicks(b, "1");
    EXPECT_EQ(b->text(), QStringLiteral("-0.0257"));
    QTest::keyClick(b, Qt::Key_Backspace);
    EXPECT_EQ(b->text(), QStringLiteral("-0.025"));
    b->selectAll();
    QTest::keyClicks(b, "1234567");
    EXPECT_EQ(b->text(), QStringLiteral("123456"));
    livedata::graphicHooks().loadvalue();
    EXPECT_EQ(b->text(), QStringLiteral("-0.0257"));

    // Edit, then Send with nothing typed: the values read go back as read.
    edit()->click();
    ASSERT_TRUE(g.gflg);
    live.calls.clear();
    edit()->click();
    EXPECT_EQ(edit()->text(), QStringLiteral("&Edit"));
    EXPECT_TRUE(live.calls.contains(QStringLiteral("soload@3")));
    EXPECT_TRUE(live.calls.contains(QStringLiteral("aoload@3")));
    EXPECT_EQ(live.vars["setpoint1"], QStringLiteral("-32768"));
    EXPECT_EQ(live.vars["setpoint2"], QStringLiteral("-257"));
    EXPECT_EQ(live.vars["aosetpoint1"], QStringLiteral("32768"));
}

// Edit pressed while a refresh tick still waits for a reply: what the tick
// then shows changes no entry or logic-variable box the user has typed in
// since, and the send writes what was typed.
TEST_F(GraphicTest, ATickThatEndsAfterEditKeepsWhatWasTyped)
{
    writeFile(kScreens);
    graphic().show();
    Graphic& g = graphic();
    live.vars = {{"autocnt", "0"}, {"readmask", "1023"}, {"setpcommflg", "True"}, {"setpoint1", "700"}};
    form6().tdelay = 2;
    form6().timeout = 0;
    livedata::graphicHooks().loadvalue();
    ASSERT_EQ(g.box(103)->text(), QStringLiteral("70.0"));
    edit()->click();
    ASSERT_TRUE(g.gflg);
    g.box(103)->selectAll();
    QTest::keyClicks(g.box(103), "72.5");
    g.box(106)->selectAll();
    QTest::keyClicks(g.box(106), "1.5");

    // The tick that was under way ends now.
    live.vars["setpoint1"] = QStringLiteral("710");
    live.vars["lvcommflg"] = QStringLiteral("True");
    live.vars["logicvardata"] = QStringLiteral("33");
    livedata::graphicHooks().loadvalue();
    livedata::graphicHooks().rxdlogicdata();
    EXPECT_EQ(g.box(103)->text(), QStringLiteral("72.5"));
    EXPECT_EQ(g.box(106)->text(), QStringLiteral("1.5"));
    EXPECT_EQ(g.box(101)->text(), QStringLiteral("33")); // not typed in: shows the read

    QString written;
    live.procs["logicloadvar"] = [&] {
        written += live.vars["lvpos"] + "=" + live.vars["logicvardata"] + ";";
        return true;
    };
    live.procs["soload"] = [this] { return live.vars["setpoint1"] == QStringLiteral("725"); }; // tenths: 72.5 shown from 725
    edit()->click();
    EXPECT_EQ(edit()->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(written, QStringLiteral("802=15;"));
}

// Closing the window while Edit's send writes to the boards (by "Exit" or
// the close box) is refused until the send has ended; the window then shows
// the end of the send and closes normally.
TEST_F(GraphicTest, ClosingDuringTheSendWaitsForItsEnd)
{
    writeFile(kScreens);
    graphic().show();
    Graphic& g = graphic();
    live.vars = {{"autocnt", "0"}, {"readmask", "1023"}, {"setpcommflg", "True"}, {"setpoint1", "700"}};
    form6().tdelay = 2;
    form6().timeout = 0;
    livedata::graphicHooks().loadvalue();
    edit()->click();
    ASSERT_TRUE(g.gflg);
    g.box(103)->setText(QStringLiteral("72.5"));
    int refused = 0;
    live.procs["soload"] = [&] {
        g.mnuexit_Click();
        g.form()->close();
        refused = g.isVisible() ? 2 : 0;
        return true;
    };
    edit()->click();
    EXPECT_EQ(refused, 2);
    ASSERT_TRUE(g.isLoaded());
    EXPECT_EQ(edit()->text(), QStringLiteral("&Edit"));
    EXPECT_FALSE(g.gflg);
    EXPECT_EQ(Dialogs::beeps(), 2);
    g.mnuexit_Click();
    EXPECT_FALSE(g.isLoaded());
}

// A logic-variable box shows the whole value a read gives; only what the
// user types is held to five characters.
TEST_F(GraphicTest, LogicBoxesShowWholeValuesAndLimitTyping)
{
    writeFile({{101, "0,LOGICVAR,A,3,800,1000,1000,855,285,101,0,.0000"},
               {102, "0,LOGICVAR,B,3,802,2000,1000,855,285,102,0,.0000"},
               {103, "0,LOGICVAR,C,3,804,3000,1000,855,285,103,0,0.000"}});
    graphic().show();
    Graphic& g = graphic();
    const std::map<QString, QString> raw = {{"800", "12345"}, {"802", "5"}, {"804", "12345"}};
    live.procs["logicvarreceive"] = [&] {
        live.vars["logicvardata"] = raw.at(live.vars["lvpos"]);
        live.vars["lvcommflg"] = QStringLiteral("True");
        return true;
    };
    livedata::graphicHooks().rxdlogicdata();
    EXPECT_EQ(g.box(101)->text(), QStringLiteral("1.2345"));
    EXPECT_EQ(g.box(102)->text(), QStringLiteral("0.0005"));
    EXPECT_EQ(g.box(103)->text(), QStringLiteral("12.345"));

    QLineEdit* b = g.box(101);
    b->end(false);
    QTest::keyClicks(b, "6");
    EXPECT_EQ(b->text(), QStringLiteral("1.2345"));
    QTest::keyClick(b, Qt::Key_Backspace);
    EXPECT_EQ(b->text(), QStringLiteral("1.234"));
    b->selectAll();
    QTest::keyClicks(b, "123456");
    EXPECT_EQ(b->text(), QStringLiteral("12345"));
}

TEST_F(GraphicTest, MainWindowRefreshFollowsTheMode)
{
    writeFile(kScreens);
    graphic().show();
    Form1& f = form1();
    f.online = 1;
    f.udstop = true;
    edit()->setEnabled(true);
    edit()->click(); // sending: the refresh keeps the poll timer off
    live.timer = true;
    f.autoupdate();
    EXPECT_FALSE(live.timer);
    action("mnustatmode")->trigger();
    live.timer = false;
    f.autoupdate();
    EXPECT_TRUE(live.timer);

    // Hidden with the status window hidden too: the window is unloaded.
    graphic().control<QPushButton>(QStringLiteral("gpdone"))->click();
    EXPECT_TRUE(graphic().isLoaded());
    live.visible = true;
    f.autoupdate();
    EXPECT_TRUE(graphic().isLoaded());
    live.visible = false;
    f.autoupdate();
    EXPECT_FALSE(graphic().isLoaded());
}

TEST_F(GraphicTest, PicturesElementsAndScreenshot)
{
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    const QString png = homeFile(QStringLiteral("room.png"));
    ASSERT_TRUE(img.save(png));
    const QByteArray pictureRecords = QString(QStringLiteral("%1|%2|%3")).arg(png, homeFile("missing.png"), home()).toLatin1();
    const QList<QByteArray> paths = pictureRecords.split('|');
    writeFile({{0, "Plant"}, {33, paths[0].constData()}, {34, paths[1].constData()}, {35, paths[2].constData()},
               {101, "0,AIDATA,Supply Air,3,1,2000,3000,655,255,101,0,000.0"}});
    graphic().show();
    Graphic& g = graphic();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    g.selector(1)->click();
    EXPECT_EQ(Dialogs::shownTexts().value(0), QStringLiteral("Graphics File not Found "));
    g.selector(2)->click();
    EXPECT_EQ(Dialogs::shownTexts().size(), 2); // a folder is no picture
    g.selector(0)->click();

    // A new element gets the next record, its box, and the file on disk.
    ElementEdit e;
    e.typedata = QStringLiteral("METERDATA");
    e.bdat = {QStringLiteral("Main kW (A)"), {}, {}, QStringLiteral("3"), QStringLiteral("5"),
              QStringLiteral("4000"), QStringLiteral("3000"), QStringLiteral("1200"), QStringLiteral("255"), QStringLiteral("0")};
    e.digit = QStringLiteral("0000");
    e.elementType = true;
    ASSERT_TRUE(g.generate(e));
    EXPECT_EQ(g.recordnum(), 103);
    ASSERT_NE(named("Main_kW__A__METERDATA"), nullptr);
    EXPECT_TRUE(g.dupchk(QStringLiteral("Main kW (A)")));
    GraphicsFile onDisk;
    ASSERT_TRUE(onDisk.open(GraphicsFile::pathFor(home()), nullptr));
    EXPECT_EQ(onDisk.record(102), QStringLiteral("0,METERDATA,Main kW (A),3,5,4000,3000,1200,255,102,0,0000"));

    ElementEdit bad = e;
    bad.bdat[0] = QStringLiteral("Wrong#Name");
    EXPECT_TRUE(g.generate(bad)); // saved, but no box
    EXPECT_EQ(Dialogs::shownTexts().last(), QStringLiteral("Invalid Label Name No Spaces Allowed"));

    // The screenshot shows the picture and the boxes.
    pumpEvents(50);
    const QImage shot = g.form()->grab().toImage();
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("graphic-window.png")));

    ASSERT_TRUE(g.deleteElement(102));
    EXPECT_EQ(named("Main_kW__A__METERDATA"), nullptr);
    ASSERT_TRUE(onDisk.open(GraphicsFile::pathFor(home()), nullptr));
    EXPECT_EQ(onDisk.record(102), QStringLiteral("0,Deleted,*,*,*,*,*,*,*,102,0,0000"));
}

// Ending the program while the picture's error box is open in the window's
// load, after a refresh tick has asked the window to close: the box goes, the
// load ends, the closed window is not shown, and the event loop ends normally.
TEST_F(GraphicTest, QuittingWithThePictureErrorBoxOpen)
{
    writeFile({{0, "Plant"}, {33, "/dev/zero"}});
    form1().form()->show();
    QStringList boxes;
    QTimer poll;
    poll.setInterval(5);
    // The user ends the program while the picture's box is open, and answers
    // the exit question with Yes.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || boxes.contains(box->text()))
                continue;
            boxes << box->text();
            if (box->text() == QStringLiteral("Exit-are you sure?")) {
                box->button(QMessageBox::Yes)->click();
                continue;
            }
            // A refresh tick while the box is open, with the status window
            // hidden, closes the window being loaded; then the program ends.
            live.visible = false;
            form1().online = 1;
            form1().udstop = true;
            form1().autoupdate();
            // Its close waits for the box: nothing is freed under it.
            EXPECT_TRUE(graphic().isLoaded());
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        }
    });
    poll.start();
    // The window opened from the program's event loop, as a menu opens it.
    bool shown = false;
    QTimer::singleShot(0, [&] {
        graphic().show();
        shown = true;
    });
    Dialogs::setScripted(false);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    Dialogs::setScripted(true);
    EXPECT_TRUE(shown);
    EXPECT_EQ(boxes, (QStringList{"File Error  75  Path/File access error: zero is not a regular file", "Exit-are you sure?"}));
    // The program ends with the closed window, never shown.
    EXPECT_TRUE(!graphic().isLoaded() || !graphic().form()->isVisible());
}

// Damaged picture files: each is refused with a message or shown, never a crash.
TEST_F(GraphicTest, DamagedPicturesAreRefusedClearly)
{
    QImage img(32, 24, QImage::Format_RGB32);
    img.fill(Qt::yellow);
    QByteArray png;
    {
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
    }
    const QByteArray path = homeFile(QStringLiteral("pic.png")).toLatin1();
    writeFile({{33, ""}, {34, path.constData()}});
    graphic().show();
    Graphic& g = graphic();
    QRandomGenerator rng(7);
    for (int round = 0; round < 300; ++round) {
        QByteArray b = png;
        if (round % 3 == 0)
            b.truncate(rng.bounded(png.size()));
        else if (round % 3 == 1)
            for (int k = 0; k < 8; ++k)
                b[rng.bounded(b.size())] = char(rng.bounded(256));
        else
            for (char& c : b)
                c = char(rng.bounded(256));
        QFile f(QString::fromLatin1(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        Dialogs::clear();
        g.selector(1)->click();
        const QStringList shown = Dialogs::shownTexts();
        EXPECT_TRUE(shown.isEmpty() || shown == QStringList{"File Error  481  Invalid picture"}) << round;
        g.selector(0)->click();
    }
}


// Counts the events of some kinds that reach one widget.
class EventCount : public QObject {
public:
    EventCount(QWidget* w, std::initializer_list<QEvent::Type> kinds) : kinds_(kinds) { w->installEventFilter(this); }
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (kinds_.contains(e->type()))
            ++count;
        return false;
    }

private:
    QList<QEvent::Type> kinds_;
};

TEST_F(GraphicTest, TicksTouchOnlyTheBoxesWhoseValueChanged)
{
    writeFile({{0, "Boiler Room"}, {101, "0,DIDATA,Door,3,1,2000,3000,655,255,101,0,ON-OFF"}});
    graphic().show();
    Graphic& g = graphic();
    live.vars = {{"autocnt", "0"}, {"readmask", "1023"}, {"dodicommflg", "True"}};
    live.fields["di1"] = {QStringLiteral("ON"), 65280};
    livedata::graphicHooks().loadvalue();
    QLineEdit* box = g.box(101);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("ON"));
    EXPECT_TRUE(box->styleSheet().contains(QStringLiteral("rgb(0,255,0)")));
    box->setCursorPosition(1);
    QCoreApplication::processEvents();

    // The same value and colour again: the box is left as it is.
    EventCount changes(box, {QEvent::StyleChange, QEvent::Paint, QEvent::UpdateRequest});
    for (int tick = 0; tick < 3; ++tick) {
        livedata::graphicHooks().loadvalue();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(box->cursorPosition(), 1);

    // A new value and a new colour are shown.
    live.fields["di1"] = {QStringLiteral("OFF"), 255};
    livedata::graphicHooks().loadvalue();
    EXPECT_EQ(box->text(), QStringLiteral("OFF"));
    EXPECT_TRUE(box->styleSheet().contains(QStringLiteral("rgb(255,0,0)")));
}

} // namespace
