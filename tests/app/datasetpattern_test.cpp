// The shared data-set window life cycle, on a small window of its own: two
// hidden lists, two send frames and two read frames, edits kept in its boxes.

#include "support/setupfixture.h"

#include "app/datasetpattern.h"
#include "app/titles.h"
#include "app/unattended.h"
#include "link/frameheader.h"
#include "boardsim/commands.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <set>

using namespace tvx;
using namespace tvx::test;

namespace {

class Sample : public DataSetPattern {
public:
    static constexpr const char* kName = "sample";
    Sample() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("sm"))
    {
        setElementCount(5);
        setHiddenLists({{QStringLiteral("smListA"), 3}, {QStringLiteral("smListB"), 2}});
        publishRoutines({QStringLiteral("smassign"), QStringLiteral("ldsmvar"), true});
    }
    QLineEdit* box(int k) { return control<QLineEdit>(QStringLiteral("smText") + QString::number(k)); }
    bool refuseDuringRefresh = true;
    std::set<int> unseen; // elements the window does not show

protected:
    bool shownToUser(int k) const override { return !unseen.contains(k); }
    QString caption() const override { return QStringLiteral("Sample"); }
    void buildValues(QWidget* form, QBoxLayout* area) override
    {
        auto* frame = new QGroupBox(form);
        auto* v = new QVBoxLayout(frame);
        for (int k = 1; k <= 5; ++k) {
            auto* b = new QLineEdit(frame);
            b->setObjectName(QStringLiteral("smText") + QString::number(k));
            v->addWidget(b);
        }
        auto* list = new QComboBox(frame);
        list->setObjectName(QStringLiteral("inputlist"));
        v->addWidget(list);
        area->addWidget(frame);
        addValueFrame(frame);
    }
    void showData() override
    {
        for (int k = 1; k <= 5; ++k)
            box(k)->setText(dat(k));
    }
    void takeInFromControls() override
    {
        for (int k = 1; k <= 5; ++k)
            setDat(k, box(k)->text());
    }
    bool editsLiveInControls() const override { return true; }
    Range rangeOf(int k) const override { return k == 1 ? Range{0, 99} : Range{}; }
    std::vector<SendFrame> sendFrames() override
    {
        return {{90, dataSet().mid(0, 3)}, {91, dataSet().mid(3, 2)}};
    }
    std::vector<ReadFrame> readFrames() override { return {{92, {}, 9}, {93, {1}, 8}}; }
    void takeReply(int frame, const TransferArray& rxd) override
    {
        const int first = frame == 0 ? 1 : 4;
        const int count = frame == 0 ? 3 : 2;
        for (int i = 0; i < count; ++i)
            setDat(first + i, QString::number(rxd[5 + i]));
    }
    bool refusesCloseDuringRefresh() const override { return refuseDuringRefresh; }
};

class Pattern : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addMemoryDataSet(*board, 90, 92, 0x3000, 3);
        boardsim::addMemoryDataSet(*board, 91, 93, 0x3003, 2);
    }
    Sample& s = win<Sample>();
    void setData(const QStringList& values)
    {
        for (int k = 1; k <= values.size(); ++k)
            s.setDat(k, values[k - 1]);
    }
};

} // namespace

TEST_F(Pattern, RoutinesArePublishedUnderTheWindowsNames)
{
    for (const char* r : {"smload", "smreceive", "smdisplay", "smdbload", "smdbopen", "smassign", "ldsmvar",
                          "idiotproof", "loadinputlist"})
        EXPECT_TRUE(s.hasRoutine(QString::fromLatin1(r))) << r;
    EXPECT_FALSE(s.hasRoutine("smassignout"));
    EXPECT_EQ(s.exitButton()->objectName(), "exitall");
}

TEST_F(Pattern, HiddenListsShareTheDataSetInOrder)
{
    setData({"1", "02", "x", "4.0", ""});
    s.run("smdbload");
    EXPECT_EQ(listItems(s.hiddenList("smListA")), (QStringList{"1", "2", "0"}));
    EXPECT_EQ(listItems(s.hiddenList("smListB")), (QStringList{"4", "0"}));

    fillList(s.hiddenList("smListA"), {"07", "", "abc"});
    fillList(s.hiddenList("smListB"), {"9.5"}); // one item short
    s.run("smdbopen");
    EXPECT_EQ(s.dataSet(), (QStringList{"07", "", "abc", "9.5", ""}));
    EXPECT_EQ(s.saved(1), "7");
    EXPECT_EQ(s.saved(3), "0");
    EXPECT_EQ(s.saved(4), "9.5");
    EXPECT_EQ(s.saved(5), "0");
    s.changed();
    EXPECT_FALSE(s.dirtyflg);
}

TEST_F(Pattern, SendGoesOutFrameByFrameAndAnyFailureFailsIt)
{
    setData({"1", "2", "3", "4", "5"});
    s.run("smload");
    EXPECT_FALSE(failed());
    EXPECT_EQ(board->readMemory(0x3000, 5), bytesOf({1, 2, 3, 4, 5}));

    // The first frame refused, the last acknowledged: the send failed.
    const boardsim::Handler take = *board->commands().find(90);
    board->commands().add(90, [](boardsim::Board&, const boardsim::Request&) {
        return std::optional<QByteArray>(boardsim::Board::nak());
    });
    form1().commfailflg = false;
    board->clearLog();
    s.run("smload");
    EXPECT_EQ(board->requests().size(), 2);
    EXPECT_EQ(board->replies().last(), bytesOf({0x06}));
    EXPECT_TRUE(failed());
    EXPECT_TRUE(form1().commfailflg);
    board->commands().add(90, take);

    // A value its byte cannot hold: nothing at all goes out.
    for (const char* v : {"256", "-1", "255.5"}) {
        SCOPED_TRACE(v);
        setData({"1", "2", "3", "4", v});
        board->clearLog();
        form1().commfailflg = false;
        s.run("smload");
        EXPECT_TRUE(board->requests().isEmpty());
        EXPECT_TRUE(failed());
        EXPECT_TRUE(form1().commfailflg);
    }
    setData({"1", "2", "3", "4", "255.4"}); // rounds into the byte
    s.run("smload");
    EXPECT_FALSE(failed());
    EXPECT_EQ(board->peek(0x3004), 255);
}

TEST_F(Pattern, ReadTakesEachAnsweredFrameAndFailsWhenOneIsMissing)
{
    board->writeMemory(0x3000, bytesOf({11, 12, 13, 14, 15}));
    s.load();
    s.run("smreceive");
    EXPECT_FALSE(failed());
    EXPECT_EQ(s.dataSet(), (QStringList{"11", "12", "13", "14", "15"}));
    EXPECT_EQ(s.box(5)->text(), "15");

    board->writeMemory(0x3000, bytesOf({21, 22, 23, 24, 25}));
    board->inject({boardsim::Fault::Silence}); // the first frame goes unanswered
    form1().commfailflg = false;
    s.run("smreceive");
    EXPECT_EQ(s.dataSet(), (QStringList{"11", "12", "13", "24", "25"}));
    EXPECT_EQ(s.box(4)->text(), "24");
    EXPECT_TRUE(failed()); // though the last frame was answered
    EXPECT_TRUE(form1().commfailflg);
}

TEST_F(Pattern, InputListIsTheEightInputTitlesThenZero)
{
    for (int n = 1; n <= 8; ++n)
        titles::title(8 + n) = QStringLiteral("Zone %1").arg(n);
    s.run("loadinputlist");
    auto* list = s.control<QComboBox>("inputlist");
    ASSERT_EQ(list->count(), 9);
    EXPECT_EQ(list->itemText(0), "Zone 1");
    EXPECT_EQ(list->itemText(7), "Zone 8");
    EXPECT_EQ(list->itemText(8), "Zero");
}

TEST_F(Pattern, EditsInTheBoxesAreTakenInBeforeStoringAndClosing)
{
    form1().online = 0;
    s.form()->show();
    s.saveall()->click();
    ASSERT_TRUE(s.editflg);
    s.box(2)->setText("42");
    EXPECT_EQ(s.dat(2), ""); // the box alone holds it
    s.saveall()->click();
    EXPECT_EQ(s.dat(2), "42");
    EXPECT_EQ(s.saved(2), "42");
    EXPECT_EQ(listItem(s.hiddenList("smListA"), 1), "42");

    // An edit left in a box is seen by the close.
    s.box(3)->setText("7");
    Dialogs::queueAnswer(Answer::No);
    EXPECT_TRUE(s.unload(UnloadMode::User));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
}

// A value out of range as the window holds it (read or from the board
// file): Edit names it and opens the values for the user to put it right;
// Send refuses it until then. The message's icon is the window's.
TEST_F(Pattern, AnInvalidValueIsNamedAtEditAndEndsTheSend)
{
    s.load();
    s.box(1)->setText("100"); // the box is checked, not the data set as it was
    s.saveall()->click();
    ASSERT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Value 1 is 100 (allowed 0 - 99)"});
    EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(s.editflg);
    EXPECT_EQ(s.saveall()->text(), "Send To Controller");
    EXPECT_EQ(s.errflg, 0);

    Dialogs::clear();
    board->clearLog();
    s.saveall()->click();
    ASSERT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(s.editflg);
    EXPECT_EQ(s.saveall()->text(), "Send To Controller");
    EXPECT_EQ(s.errflg, 1);
    EXPECT_TRUE(board->requests().isEmpty());

    // Put right, the Send goes through.
    Dialogs::clear();
    s.box(1)->setText("99");
    s.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_FALSE(s.editflg);
    EXPECT_EQ(s.dat(1), "99");
}

// A value the user cannot see is named at the first Edit; out of range, it
// goes back as held when a byte holds it; no byte holding it, the Send names
// it with the way past (online) or stores it back (offline). A send no press
// of the window made (this window is not one send-all sends) names them
// once, in a bulk run in its log.
TEST_F(Pattern, AValueTheUserCannotSeeGoesBackAsTheBoardsByte)
{
    struct Case {
        const char* value;
        int online;
        const char* atSend; // empty: sent or stored
        const char* bulk;
    };
    const Case cases[] = {
        {"100", 1, "", "Sample  Invalid Input: Value 1 is 100 (allowed 0 - 99), sent unchanged"},
        {"300", 1,
         "Invalid Input: Value 1 is 300 (allowed 0 - 99). Exit And Open The Window Again To Read This Board",
         "Sample  Send Was Not Carried Out: Invalid Input: Value 1 is 300 (allowed 0 - 99)"},
        {"300", 0, "", nullptr},
    };
    s.unseen = {1};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.value) + (c.online ? " online" : " offline"));
        form1().online = c.online;
        s.load();
        setData({QString::fromLatin1(c.value), "2", "3", "4", "5"});
        s.display();
        Dialogs::clear();
        s.saveall()->click();
        ASSERT_EQ(Dialogs::shownTexts(),
                  QStringList{"Invalid Input: Value 1 is " + QString::fromLatin1(c.value) + " (allowed 0 - 99)"});
        ASSERT_TRUE(s.editflg);
        s.box(2)->setText("22");
        Dialogs::clear();
        board->clearLog();
        s.saveall()->click();
        if (*c.atSend) {
            EXPECT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(c.atSend)});
            EXPECT_TRUE(board->requests().isEmpty());
            EXPECT_TRUE(s.editflg);
        } else {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
            EXPECT_FALSE(s.editflg);
            EXPECT_EQ(s.dat(1), QString::fromLatin1(c.value)); // kept as held
        }
        s.unload();
        if (!c.bulk)
            continue;
        // The bulk send: one line for two tries, the byte as held or nothing.
        board->writeMemory(0x3000, QByteArray(2, '\0'));
        QStringList log;
        {
            const Unattended run([&log](const QString& line) { log << line; });
            s.load();
            s.run("smload");
            s.run("smload");
            s.unload();
        }
        EXPECT_EQ(log, QStringList{QString::fromLatin1(c.bulk)});
        EXPECT_EQ(static_cast<std::uint8_t>(board->readMemory(0x3000, 1)[0]), *c.atSend ? 0 : 100);
        EXPECT_EQ(failed(), *c.atSend != 0);
        form1().commfailflg = false;
    }
    form1().online = 1;
}

TEST_F(Pattern, AWindowThatDoesNotWaitForTheRefreshCloses)
{
    s.form()->show();
    form1().updone = true;
    s.refuseDuringRefresh = false;
    EXPECT_TRUE(s.unload(UnloadMode::User));
    s.refuseDuringRefresh = true;
    s.form()->show();
    EXPECT_FALSE(s.unload(UnloadMode::User));
    form1().updone = false;
    EXPECT_TRUE(s.unload(UnloadMode::User));
}

// A value read from the board goes back only to the board it came from, over
// the connection it was read over: after a Hangup and Connect on the same
// line it goes once it has been read again, and never to another address.
TEST_F(Pattern, AReadGoesOnlyToTheBoardItCameFrom)
{
    const QStringList refused{
        "Sample Send Was Not Carried Out: Value 1, Value 2, Value 3, Value 4, Value 5 Were Read From "
        "Another Board Or Over Another Connection. Exit And Open The Window Again To Read This "
        "Board, Or Type Them"};
    board->writeMemory(0x3000, bytesOf({11, 12, 13, 14, 15}));
    s.load();
    s.run("smreceive");
    form6().newConnection(); // Hangup and Connect on the same line
    board->clearLog();
    s.run("smload");
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(failed());
    EXPECT_EQ(Dialogs::shownTexts(), refused);

    Dialogs::clear();
    s.run("smreceive");
    board->clearLog();
    s.run("smload");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(board->requests().size(), 2);

    frameHeader().address = 2;
    board->clearLog();
    s.run("smload");
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(failed());
    EXPECT_EQ(Dialogs::shownTexts(), refused);
    frameHeader().address = 1;
}

// An unattended run (the bulk transfer) never stops on a message box: a send
// refused for values that are not the board's is a line of its log.
TEST_F(Pattern, ARefusalInAnUnattendedRunIsALineOfItsLog)
{
    board->writeMemory(0x3000, bytesOf({11, 12, 13, 14, 15}));
    s.load();
    s.run("smreceive");
    frameHeader().address = 2;
    board->clearLog();
    QStringList log;
    {
        const Unattended run([&log](const QString& line) { log << line; });
        s.run("smload");
    }
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].startsWith("Sample  Send Was Not Carried Out: Value 1, ")) << log[0].toStdString();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(failed());
    frameHeader().address = 1;
}
