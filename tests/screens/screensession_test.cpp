// The live side of a shown screen against a stand-in for the status window:
// values into boxes, the write-back board by board, logic variables.

#include "fakelivedata.h"
#include "screens/graphics/screensession.h"

#include <QTemporaryDir>
#include <optional>
#include <set>
#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::screens;
using tvx::test::FakeLive;

namespace {

class MapBoxes : public BoxAccess {
public:
    std::map<int, Shown> box;
    // The boxes the user typed in (none given: every box).
    std::optional<std::set<int>> typedIn;
    bool hasBox(int i) override { return box.count(i) != 0; }
    bool typed(int i) override { return !typedIn || typedIn->count(i) != 0; }
    QString text(int i) override { return box[i].text; }
    void show(int i, const Shown& v) override
    {
        if (box[i].text != v.text)
            changed.push_back(i);
        box[i].text = v.text;
        if (v.colour)
            box[i].colour = v.colour;
    }
    std::vector<int> changed;
};

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(file.open(GraphicsFile::pathFor(dir.path()), nullptr)); }
    // Element records from 101 on, each with a box showing "NA".
    void elements(std::initializer_list<const char*> records)
    {
        int r = 101;
        for (const char* t : records) {
            file.setRecord(r, QString::fromLatin1(t));
            boxes.box[r - 101] = {QStringLiteral("NA"), std::nullopt};
            ++r;
        }
        file.recordnum = r;
    }
    QString box(int record) { return boxes.box[record - 101].text; }
    void type(int record, const char* text) { boxes.box[record - 101].text = QString::fromLatin1(text); }

    QTemporaryDir dir;
    GraphicsFile file;
    ScreenSession session{file};
    FakeLive live;
    MapBoxes boxes;
};

TEST_F(SessionTest, LoadvalueFillsTheCurrentBoardsBoxesBehindTheirGates)
{
    elements({
        "0,AIDATA,a,3,2,0,0,1,1,101,0,000.0",           "0,AIDATA,b,3,9,0,0,1,1,102,0,000.0",
        "0,AIDATA,c,4,2,0,0,1,1,103,0,000.0",           "0,VAVDATA,d,3,8,0,0,1,1,104,0,000.0",
        "0,DODATA,e,3,1,0,0,1,1,105,0,000.0",           "0,METERDATA,f,3,6,0,0,1,1,106,0,000.0",
        "0,AOSETPOINT,g,3,2,0,0,1,1,107,0,000.0",       "0,SETPOINTDATA,h,3,1,0,0,1,1,108,0,ON-OFF",
        "0,SCHEDULEDATA,i,3,30,0,0,1,1,109,0,000.0",    "0,SCHEDULEPOSITIONDATA,j,3,5,0,0,1,1,110,0,0000",
        "1,AIDATA,k,3,2,0,0,1,1,111,0,000.0",           "0,AIDATA,l,3,2.5,0,0,1,1,112,0,000.0",
        "0,VAVAODODIDATA,m,3,1,0,0,1,1,113,0,0000",
    });
    session.choose(0);
    live.vars = {{"autocnt", "0"}, {"readmask", "1023"}, {"aicommflg", "True"}, {"dodicommflg", "True"}, {"metercommflg", "True"},
                 {"aocommflg", "True"}, {"setpcommflg", "True"}, {"tschcommflg1", "True"}, {"tschcommflg2", "True"},
                 {"kwmeter2", "12.5"}, {"aosetpoint2", "65036"}, {"setpoint1", "0"}};
    live.fields["aitb2"] = {QStringLiteral("71.2"), std::nullopt, true};
    live.fields["vavaistat11"] = {QStringLiteral("55.0"), std::nullopt, true};
    live.fields["vavaistat7"] = {QStringLiteral("wrong"), std::nullopt, true};
    live.fields["vavdi1"] = {QStringLiteral("ON"), 65280, true};
    live.fields["oiText9"] = {QStringLiteral("ON"), 65280, true};
    live.positions[5] = QStringLiteral("07");

    session.loadvalue(live, boxes, QStringLiteral("3"), false);
    EXPECT_EQ(box(101), QStringLiteral("71.2"));
    EXPECT_EQ(box(102), QStringLiteral("NA")); // point 9
    EXPECT_EQ(box(103), QStringLiteral("NA")); // another board
    EXPECT_EQ(box(104), QStringLiteral("55.0")); // point 8 is item 11
    EXPECT_EQ(box(105), QStringLiteral("ON"));
    EXPECT_EQ(boxes.box[4].colour, 65280);
    EXPECT_EQ(box(106), QStringLiteral("12.5"));
    EXPECT_EQ(box(107), QStringLiteral("-50.0"));
    EXPECT_EQ(box(108), QStringLiteral("OFF"));
    EXPECT_EQ(boxes.box[7].colour, 255);
    EXPECT_EQ(box(109), QStringLiteral("NA")); // point 30 shows nothing...
    EXPECT_TRUE(session.scheduleboards[3]);    // ...but marks the board
    EXPECT_EQ(box(110), QStringLiteral("07"));
    EXPECT_EQ(box(111), QStringLiteral("NA")); // another screen
    EXPECT_EQ(box(112), QStringLiteral("NA")); // point 2.5
    EXPECT_EQ(box(113), QStringLiteral("ON"));
    EXPECT_EQ(boxes.box[12].colour, 65280);
    EXPECT_TRUE(session.setpointboards[3]);
    EXPECT_TRUE(session.aosetpointboards[3]);
    EXPECT_FALSE(session.setpointboards[4]);

    // Choosing a screen clears the marks of every board address.
    session.aosetpointboards[200] = true;
    session.choose(0);
    EXPECT_FALSE(session.setpointboards[3]);
    EXPECT_FALSE(session.aosetpointboards[200]);

    // A failed read leaves its kind alone; a timed-out exchange still marks setpoints.
    live.vars["aicommflg"] = QStringLiteral("False");
    live.fields["aitb2"].text = QStringLiteral("99.9");
    live.vars["setpoint1"] = QStringLiteral("12");
    session.loadvalue(live, boxes, QStringLiteral("3"), true);
    EXPECT_EQ(box(101), QStringLiteral("71.2"));
    EXPECT_EQ(box(108), QStringLiteral("OFF"));
    EXPECT_TRUE(session.setpointboards[3]);

    // A kind the tick did not read of this board (it gave way before the
    // read) leaves its boxes: the fields still hold another board's values.
    live.vars["aicommflg"] = QStringLiteral("True");
    live.vars["readmask"] = QString::number(1023 & ~2 & ~32);
    live.fields["vavaistat11"].text = QStringLiteral("99.9");
    live.fields["oiText9"] = {QStringLiteral("OFF"), 255, true};
    session.loadvalue(live, boxes, QStringLiteral("3"), false);
    EXPECT_EQ(box(101), QStringLiteral("71.2"));
    EXPECT_EQ(box(104), QStringLiteral("55.0"));
    EXPECT_EQ(box(105), QStringLiteral("OFF")); // read: copied
    live.vars["readmask"] = QStringLiteral("1023");

    // A zone box's field whose read the box did not answer leaves its box:
    // the page still holds what another box answered.
    live.fields["aitb2"].text = QStringLiteral("71.2");
    live.fields["vavaistat11"] = {QStringLiteral("20.0"), std::nullopt, false};
    live.fields["vavdi1"] = {QString(), std::nullopt, false};
    session.loadvalue(live, boxes, QStringLiteral("3"), false);
    EXPECT_EQ(box(104), QStringLiteral("55.0"));
    EXPECT_EQ(box(113), QStringLiteral("ON"));
    EXPECT_EQ(boxes.box[12].colour, 65280);
    live.fields["vavdi1"] = {QStringLiteral("OFF"), 255, true};
    session.loadvalue(live, boxes, QStringLiteral("3"), false);
    EXPECT_EQ(box(113), QStringLiteral("OFF"));

    // Nor does a main board's input or output box the board's own set-up
    // did not decode: the page still holds another board's.
    live.fields["aitb2"] = {QStringLiteral("ON"), std::nullopt, false};
    live.fields["oiText9"] = {QStringLiteral("ON"), 65280, false};
    session.loadvalue(live, boxes, QStringLiteral("3"), false);
    EXPECT_EQ(box(101), QStringLiteral("71.2"));
    EXPECT_EQ(box(105), QStringLiteral("OFF"));
    EXPECT_EQ(boxes.box[4].colour, 255);
    live.fields["aitb2"].answered = true;

    // While autocnt is not 0 only the schedules are copied.
    live.vars["autocnt"] = QStringLiteral("2");
    live.vars["aicommflg"] = QStringLiteral("True");
    session.loadvalue(live, boxes, QStringLiteral("3"), false);
    EXPECT_EQ(box(101), QStringLiteral("71.2"));
}

TEST_F(SessionTest, SendWritesEachMarkedBoardAfterReadingItsOwnData)
{
    elements({
        "0,SETPOINTDATA,a,1,2,0,0,1,1,101,0,000.0",  "0,SETPOINTDATA,b,5,1,0,0,1,1,102,0,000.0",
        "0,AOSETPOINT,c,5,1,0,0,1,1,103,0,000.0",    "0,SCHEDULEDATA,d,2,3,0,0,1,1,104,0,0000",
        "0,SCHEDULEPOSITIONDATA,e,2,224,0,0,1,1,105,0,0000", "0,SETPOINTDATA,f,9,1,0,0,1,1,106,0,000.0",
    });
    session.choose(0);
    session.setpointboards[1] = session.setpointboards[5] = true;
    session.aosetpointboards[5] = true;
    session.scheduleboards[2] = true;
    type(101, "72.5");
    type(102, "");
    type(103, "4.5");
    type(104, "06:30");
    type(106, "80");
    live.vars = {{"readmask", "1023"}, {"setpcommflg", "True"}, {"aocommflg", "True"}, {"tschcommflg1", "True"}, {"tschcommflg2", "True"}};
    std::vector<int> addressed;
    QStringList written;
    // Each board's own setpoints come with its read.
    live.procs["soreceive"] = [&] {
        live.vars["setpoint1"] = "6" + live.vars["adrcnt"];
        live.vars["setpoint2"] = "6" + live.vars["adrcnt"];
        return true;
    };
    live.procs["soload"] = [&] {
        written << live.vars["setpoint2"] + "/" + live.vars["setpoint1"];
        return true;
    };
    live.procs["lsload"] = [&] {
        QStringList t(24), p(224);
        session.gschedule(t, p);
        written << t[3];
        return true;
    };
    live.procs["aoload"] = [&] {
        written << live.vars["aosetpoint1"];
        return true;
    };

    EXPECT_TRUE(session.savevalue(live, boxes, [&](int b) { addressed.push_back(b); }, {}));
    // Board 9 was never read on the screen: its typed box has it read first.
    EXPECT_EQ(live.calls, (QStringList{"soreceive@1", "soload@1", "sreceive@2", "lsload@2", "soreceive@5",
                                       "aoreceive@5", "soload@5", "aoload@5", "soreceive@9", "soload@9"}));
    // A box shows its value through its number format ("000.0": a tenth),
    // and puts back the value it shows it from.
    EXPECT_EQ(written, (QStringList{"725/61", "06:30", "65/0", "45", "69/800"}));
    EXPECT_TRUE(session.unsent.empty());
    EXPECT_EQ(addressed, (std::vector<int>{2, 5, 5}));
    EXPECT_FALSE(session.saveflg);

    // A board whose read fails is not written; the send reports the failure.
    live.calls.clear();
    live.procs["soreceive"] = [&] {
        live.vars["setpcommflg"] = live.vars["adrcnt"] == "1" ? "False" : "True";
        return true;
    };
    EXPECT_FALSE(session.savevalue(live, boxes, [](int) {}, {}));
    EXPECT_FALSE(live.calls.contains("soload@1"));
    EXPECT_TRUE(live.calls.contains("soload@5"));
    ASSERT_EQ(session.unsent.size(), 1u);
    EXPECT_EQ(session.unsent[0].board, 1);
    EXPECT_EQ(session.unsent[0].why, ScreenSession::Unsent::NotRead);
    EXPECT_EQ(session.unsent[0].values, QStringList{"a = 72.5"});

    // A failed write fails the send; a stop ends it before the next board.
    live.procs.erase("soreceive");
    live.procs["soload"] = [] { return false; };
    EXPECT_FALSE(session.savevalue(live, boxes, [](int) {}, {}));
    // A write that fails says so itself.
    EXPECT_TRUE(session.unsent.empty());
    live.calls.clear();
    live.procs["soload"] = [] { return true; };
    int asked = 0;
    EXPECT_FALSE(session.savevalue(live, boxes, [](int) {}, [&] { return ++asked > 1; }));
    EXPECT_EQ(live.calls, (QStringList{"soreceive@1", "soload@1"}));
    // What was typed for the boards left is told.
    QStringList stopped;
    for (const ScreenSession::Unsent& u : session.unsent) {
        EXPECT_EQ(u.why, ScreenSession::Unsent::Stopped);
        stopped << QString::number(u.board) + " " + u.set + ": " + u.values.join(", ");
    }
    EXPECT_EQ(stopped, (QStringList{"2 Lighting Schedules: d = 06:30", "5 Setpoints: b = ",
                                    "5 Analog Output Setpoints: c = 4.5", "9 Setpoints: f = 80"}));
}

// A box typed for a board the screen has not read yet (its set never
// answered on the screen, so no board is marked) is neither dropped nor
// written blind: its board's set is read first and the typed value goes
// with it; a set that cannot be read is written nowhere and what was typed
// for it is told, by board and set. A box left as it was asks for no read.
TEST_F(SessionTest, ATypedBoxOfABoardNotReadYetIsReadFirstOrTold)
{
    elements({
        "0,SETPOINTDATA,Heat,2,1,0,0,1,1,101,0,0000",  "0,AOSETPOINT,Fan,2,2,0,0,1,1,102,0,000.0",
        "0,SCHEDULEDATA,On,2,3,0,0,1,1,103,0,0000",    "0,SETPOINTDATA,Cool,3,1,0,0,1,1,104,0,0000",
        "0,SETPOINTDATA,Other,4,1,0,0,1,1,105,0,0000", "0,SETPOINTDATA,Odd,5,1,0,0,1,1,106,0,0000",
    });
    MapBoxes typedBoxes;
    typedBoxes.box = boxes.box;
    typedBoxes.box[0].text = "72.5";
    typedBoxes.box[1].text = "4.5";
    typedBoxes.box[2].text = "06:30";
    typedBoxes.box[3].text = "68";
    typedBoxes.box[5].text = "warm";
    typedBoxes.typedIn = std::set<int>{0, 1, 2, 3, 5};
    session.choose(0);
    QStringList written;
    live.procs["soload"] = [&] {
        written << live.vars["adrcnt"] + ":" + live.vars["setpoint1"];
        return true;
    };
    live.procs["aoload"] = [&] {
        written << live.vars["adrcnt"] + ":" + live.vars["aosetpoint2"];
        return true;
    };
    live.procs["lsload"] = [&] {
        QStringList t(24), p(224);
        session.gschedule(t, p);
        written << live.vars["adrcnt"] + ":" + t[3];
        return true;
    };
    // Board 3 does not answer its setpoints.
    live.procs["soreceive"] = [&] {
        live.vars["setpcommflg"] = live.vars["adrcnt"] == "3" ? "False" : "True";
        live.vars["setpoint1"] = "6" + live.vars["adrcnt"];
        return true;
    };
    live.vars["aocommflg"] = live.vars["tschcommflg1"] = live.vars["tschcommflg2"] = "True";

    EXPECT_FALSE(session.savevalue(live, typedBoxes, [](int) {}, {}));
    EXPECT_EQ(live.calls, (QStringList{"sreceive@2", "soreceive@2", "aoreceive@2", "soload@2", "lsload@2",
                                       "aoload@2", "soreceive@3", "soreceive@5", "soload@5"}));
    // Board 5's set goes back as it holds it.
    EXPECT_EQ(written, (QStringList{"2:72.5", "2:06:30", "2:45", "5:65"}));
    ASSERT_EQ(session.unsent.size(), 2u);
    EXPECT_EQ(session.unsent[0].board, 3);
    EXPECT_EQ(session.unsent[0].why, ScreenSession::Unsent::NotRead);
    EXPECT_EQ(session.unsent[0].values, QStringList{"Cool = 68"});
    EXPECT_EQ(session.unsent[1].board, 5);
    EXPECT_EQ(session.unsent[1].why, ScreenSession::Unsent::NotANumber);
    EXPECT_EQ(session.unsent[1].values, QStringList{"Odd = warm"});
    EXPECT_EQ(ScreenSession::unsentText(session.unsent, "Send To Controller"),
              "Typed Values Were Not Sent:\n"
              "Board 3: Its Setpoints Could Not Be Read (Cool = 68)\n"
              "Board 5: Setpoints That Are Not Numbers (Odd = warm)\n"
              "They Stay In Their Boxes. Press Send To Controller Again Once The Board Answers: Its Values Are "
              "Read First; Type A Number And Press Send To Controller Again.");

    // Board 3 answers again: the next Send reads it and writes what was typed.
    live.calls.clear();
    written.clear();
    live.procs["soreceive"] = [] { return true; };
    live.vars["setpcommflg"] = "True";
    typedBoxes.typedIn = std::set<int>{3};
    EXPECT_TRUE(session.savevalue(live, typedBoxes, [](int) {}, {}));
    EXPECT_EQ(live.calls, (QStringList{"soreceive@3", "soload@3"}));
    EXPECT_EQ(written, QStringList{"3:68"});
    EXPECT_TRUE(session.unsent.empty());
    EXPECT_TRUE(ScreenSession::unsentText(session.unsent, "Send To Controller").isEmpty());
}

// A job of two board files (boards 1 and 2): an entry of board 3, read on
// the screen (marked) and typed in, is passed over: nothing is read from
// or written to board 3, what was typed for it is named once, by board and
// set, and the Send of board 1 succeeds with one write.
TEST_F(SessionTest, AnEntryOfABoardWithNoFileIsPassedOverAndNamed)
{
    elements({"0,SETPOINTDATA,Heat,1,1,0,0,1,1,101,0,0000", "0,SETPOINTDATA,Zone,3,1,0,0,1,1,102,0,0000",
              "0,SETPOINTDATA,Cool,3,2,0,0,1,1,103,0,0000", "0,AOSETPOINT,Fan,3,1,0,0,1,1,104,0,000.0"});
    MapBoxes typedBoxes;
    typedBoxes.box = boxes.box;
    typedBoxes.box[0].text = "75";
    typedBoxes.box[1].text = "70";
    typedBoxes.box[2].text = "78";
    typedBoxes.typedIn = std::set<int>{0, 1, 2};
    session.choose(0);
    session.setpointboards[1] = session.setpointboards[3] = true;
    session.aosetpointboards[3] = true;
    live.vars = {{"setpcommflg", "True"}, {"aocommflg", "True"}};
    QStringList written;
    live.procs["soload"] = [&] {
        written << live.vars["adrcnt"] + ":" + live.vars["setpoint1"];
        return true;
    };
    std::vector<int> asked;
    EXPECT_TRUE(session.savevalue(live, typedBoxes, [](int) {}, {}, [&](int b) {
        asked.push_back(b);
        return b == 1 || b == 2;
    }));
    EXPECT_EQ(live.calls, (QStringList{"soreceive@1", "soload@1"}));
    EXPECT_EQ(written, QStringList{"1:75"});
    EXPECT_EQ(asked, (std::vector<int>{1, 3}));
    EXPECT_TRUE(session.unsent.empty());
    ASSERT_EQ(session.passedOver.size(), 1u);
    EXPECT_EQ(ScreenSession::passedOverText(session.passedOver),
              "Typed Values Were Passed Over:\n"
              "Board 3: Setpoints (Zone = 70, Cool = 78): The Job Has No Board File Of Board 3\n"
              "A Screen Writes Only The Boards Of The Job's Board Files.");
    EXPECT_FALSE(session.saveflg);

    // Nothing typed for board 3: it is passed over without a word.
    live.calls.clear();
    typedBoxes.typedIn = std::set<int>{0};
    EXPECT_TRUE(session.savevalue(live, typedBoxes, [](int) {}, {}, [](int b) { return b == 1; }));
    EXPECT_EQ(live.calls, (QStringList{"soreceive@1", "soload@1"}));
    EXPECT_TRUE(session.passedOver.empty());
    EXPECT_TRUE(ScreenSession::passedOverText(session.passedOver).isEmpty());
}

TEST_F(SessionTest, LogicVariables)
{
    elements({
        "0,LOGICVAR,a,3,800,0,0,1,1,101,0,000.0",  "0,LOGICVAR,b,4,802,0,0,1,1,102,0,ON-OFF",
        "0,LOGICVAR,c,4,804,0,0,1,1,103,0,0000",   "0,QORLOGICVAR,d,5,12,0,0,1,1,104,0,000.0",
        "0,QORLOGICVAR,e,3,13,0,0,1,1,105,0,000.0",
    });
    session.choose(0);
    std::map<QString, QString> board = {{"800", "123"}, {"802", "0"}, {"804", "77"}, {"12", "5"}, {"13", "6"}};
    QStringList reads;
    auto read = [&] {
        reads << QString::number(session.lvaddress) + ":" + live.vars["lvpos"];
        live.vars["lvcommflg"] = "True";
        live.vars["logicvardata"] = board[live.vars["lvpos"]];
        return true;
    };
    live.procs["logicvarreceive"] = read;
    live.procs["qorlogicvarreceive"] = read;
    session.rxdlogicdata(live, boxes);
    session.qorrxdlogicdata(live, boxes);
    // Both boards are read, whichever is polled.
    EXPECT_EQ(reads, (QStringList{"3:800", "4:802", "4:804", "5:12", "3:13"}));
    EXPECT_EQ(box(101), QStringLiteral("12.3"));
    EXPECT_EQ(box(102), QStringLiteral("OFF"));
    EXPECT_EQ(box(103), QStringLiteral("77"));
    EXPECT_EQ(box(104), QStringLiteral("5"));

    // An unanswered read keeps the text.
    live.procs["logicvarreceive"] = [&] {
        live.vars["lvcommflg"] = "False";
        return false;
    };
    board["800"] = "999";
    session.rxdlogicdata(live, boxes);
    EXPECT_EQ(box(101), QStringLiteral("12.3"));

    // Sending: only changed boxes are written, ON/OFF never, scaled back;
    // QOR100 variables each to its own board, whichever board is current.
    session.clrchanged();
    QStringList writes;
    auto write = [&] {
        writes << QString::number(session.lvaddress) + ":" + live.vars["lvpos"] + "=" + live.vars["logicvardata"];
        return true;
    };
    live.procs["logicloadvar"] = write;
    live.procs["qorlogicloadvar"] = write;
    type(101, "-5.0");
    session.varchanged[0] = true;
    session.varchanged[1] = true; // still shows OFF
    session.varchanged[3] = true;
    session.varchanged[4] = true;
    type(105, "8");
    boxes.typedIn = std::set<int>{0, 3, 4};
    EXPECT_TRUE(session.txdlogicdata(live, boxes));
    EXPECT_TRUE(session.qortxdlogicdata(live, boxes));
    EXPECT_EQ(writes, (QStringList{"3:800=65486", "5:12=5", "3:13=8"}));
    EXPECT_FALSE(session.varchanged[3]);
    EXPECT_FALSE(session.varchanged[4]);

    // A state word typed into the ON-OFF box is no value: it is told, not
    // dropped; typing 1 writes 1; a failed write keeps the mark.
    writes.clear();
    type(102, "ON");
    boxes.typedIn = std::set<int>{1};
    session.varchanged[1] = true;
    EXPECT_FALSE(session.txdlogicdata(live, boxes));
    EXPECT_TRUE(writes.isEmpty());
    ASSERT_EQ(session.unsent.size(), 1u);
    EXPECT_EQ(session.unsent[0].board, 4);
    EXPECT_EQ(session.unsent[0].set, "Logic Variables");
    EXPECT_EQ(session.unsent[0].values, QStringList{"b = ON"});
    session.unsent.clear();
    type(102, "1");
    session.varchanged[1] = true;
    live.procs["logicloadvar"] = [] { return false; };
    EXPECT_FALSE(session.txdlogicdata(live, boxes));
    EXPECT_TRUE(session.varchanged[1]);
    EXPECT_EQ(live.vars["logicvardata"], QStringLiteral("77"));
    // The box that waits for its write is told.
    session.noteUnsentVariables(boxes);
    ASSERT_EQ(session.unsent.size(), 1u);
    EXPECT_EQ(session.unsent[0].board, 4);
    EXPECT_EQ(session.unsent[0].why, ScreenSession::Unsent::NotWritten);
    EXPECT_EQ(session.unsent[0].values, QStringList{"b = 1"});
}

TEST_F(SessionTest, BoardStepSwitchesOrEndsTheScan)
{
    elements({"0,AIDATA,a,3,1,0,0,1,1,101,0,000.0", "0,AIDATA,b,7,1,0,0,1,1,102,0,000.0"});
    session.choose(0);
    QStringList seen;
    live.procs["autonext"] = [&] {
        seen << QString::number(session.addresspos);
        return true;
    };
    for (int tick = 0; tick < 4; ++tick)
        session.loadf(live);
    EXPECT_EQ(seen, (QStringList{"3", "7", "3"}));
    EXPECT_EQ(live.vars["autocnt"], QStringLiteral("4"));
}

} // namespace
