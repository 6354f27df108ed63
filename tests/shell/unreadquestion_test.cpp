// End to end over a loopback TCP port: what a Send writes of values its
// board did not answer. A typed title is that title only; a value the
// board's firmware cannot read is never written from the board file's
// blanks unasked; the question that writes what could not be read names
// each value it writes with where it comes from, defaults to No, and Enter,
// Esc and the title bar's X write nothing; the read before it says what it
// reads and gives up on a silent board after a frame a try.

#include "app/datasetpattern.h"
#include "app/datasetwindow.h"
#include "app/openers.h"
#include "app/scaling.h"
#include "boardsim/commands_history.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_metering.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_setup.h"
#include "common/recordfile.h"
#include "history/register.h"
#include "setup/alarms/register.h"
#include "setup/points/iosetup.h"
#include "setup/points/register.h"
#include "setup/schedules/register.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

class UnreadQuestion : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        points::registerWindows();
        schedules::registerWindows();
        history::registerWindows();
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
    }

    // A board of that firmware in place of the fixture's, with its commands.
    void boardOf(int firmware)
    {
        server.reset();
        board = std::make_unique<boardsim::Board>(1, firmware);
        server = std::make_unique<boardsim::TcpServer>(*board);
        ASSERT_TRUE(server->listen());
        boardsim::addHolidayCommands(*board);
        boardsim::addBlockCommands(*board);
        boardsim::addHistoryCommands(*board);
        boardsim::addIosetupCommands(*board);
    }

    // A new job's board file (every record blank) of that firmware.
    void newJob(int firmware)
    {
        QStringList records(1695);
        records[1278] = QString::number(firmware);
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
    }

    // The board leaves the command unanswered, or answers it that many
    // seconds late.
    void never(int cmd, double late = 0)
    {
        boardsim::ReplyRule r;
        r.cmd = cmd;
        r.late = late;
        r.never = late <= 0;
        board->addRule(r);
    }

    // Start, connect and open the job, as a user does.
    void startWithJob()
    {
        start();
        connect();
        openJob();
    }

    static DataSetWindow& window(const char* name) { return *dataSetWindow(QString::fromLatin1(name)); }
    static QPushButton* saveall(const char* name) { return window(name).control<QPushButton>("saveall"); }
    static QString label(const char* name) { return saveall(name)->text().remove(u'&'); }

    static void edit(const char* name)
    {
        if (label(name) == "Edit") {
            saveall(name)->click();
            pumpEvents(5);
        }
        ASSERT_EQ(label(name), "Send To Controller") << name;
    }
    static void send(const char* name)
    {
        ASSERT_NO_FATAL_FAILURE(edit(name));
        saveall(name)->click();
        settle(60);
    }

    // Sensor Setup in edit mode once the board was asked for its sensor set.
    void editSensorSetup()
    {
        ASSERT_TRUE(waitFor(60, [this] { return !framesWithCommand(*board, 85).isEmpty(); }));
        pumpEvents(20);
        ASSERT_NO_FATAL_FAILURE(edit("iosetup"));
    }

    // Opens the window from its opener and runs fn in it.
    void inWindow(const char* name, const std::function<void()>& fn)
    {
        bool ran = false;
        whenModal(QString::fromLatin1(name), [name, fn, &ran] {
            ran = true;
            fn();
            window(name).exitButton()->click();
        });
        openers::open(QString::fromLatin1(name));
        pumpEvents(5);
        EXPECT_TRUE(ran) << name << " did not come up modal";
    }

    QStringList questions() const { return Dialogs::shownTexts().filter("Could Not Be Read For"); }
};

class TitleBoard : public UnreadQuestion, public ::testing::WithParamInterface<bool> {};

} // namespace

// A title typed on a new job for a board that does not answer the title
// reads (silent, or answering past the reply wait): the Send reads first,
// gives a silent board up at its first block a try, says what it reads,
// and asks; the question names the other titles from the program's
// defaults, not the typed one, and No writes nothing. Once the board
// answers, the typed title goes with the board's own titles.
TEST_P(TitleBoard, ATypedTitleIsThatTitleOnly)
{
    const bool late = GetParam();
    ASSERT_NO_FATAL_FAILURE(boardOf(18));
    QByteArray titles;
    for (const char* t : {"Boiler Pump", "Chiller", "Tower Fan"})
        titles += QByteArray(t).leftJustified(25, ' ');
    board->writeMemory(boardsim::kBlockMemory, titles.left(boardsim::kTitleBlockBytes));
    ASSERT_NO_FATAL_FAILURE(newJob(18));
    if (late)
        never(87, 10);
    else
        never(87);
    QStringList reading;
    board->logSink = [&reading](const QString& line) {
        if (line.startsWith("<- 05 01 57"))
            reading << form1().panel(2);
    };
    startWithJob();
    // Block 1 as the last title write carried it, and as it goes with the
    // typed title beside the board's own.
    auto block1 = [this] {
        QByteArray b;
        for (const QByteArray& f : framesWithCommand(*board, 86))
            if (f.size() > 5 && f[4] == 1)
                b = f.mid(5, boardsim::kTitleBlockBytes);
        return b.toStdString();
    };
    const std::string typedWithTheBoards = (QByteArray("Fan").leftJustified(25, ' ') +
                                            QByteArray("Chiller").leftJustified(25, ' ') +
                                            QByteArray("Tower Fan").leftJustified(24, ' '))
                                               .toStdString();
    inWindow("assignpoint", [&] {
        ASSERT_NO_FATAL_FAILURE(edit("assignpoint"));
        type(window("assignpoint").control<QLineEdit>("outp1"), "Fan");
        board->clearLog();
        reading.clear();
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::No);
        ASSERT_NO_FATAL_FAILURE(send("assignpoint"));
        // A machine loaded enough lets the late replies answer every block
        // in a later try: then the board's titles go with the typed one.
        if (late && questions().isEmpty()) {
            EXPECT_EQ(block1(), typedWithTheBoards);
            return;
        }
        ASSERT_EQ(questions().size(), 1) << Dialogs::shownTexts().join('|').toStdString();
        const QString q = questions()[0];
        EXPECT_TRUE(q.startsWith("Board 1 Could Not Be Read For Input / Output Titles: ")) << q.toStdString();
        EXPECT_TRUE(q.contains(" Yes Writes Them To Board 1 From The Program's Defaults: ")) << q.toStdString();
        EXPECT_FALSE(q.contains("Digital Output 1 Title")) << q.toStdString();
        EXPECT_EQ(Dialogs::shown().front().defaultButton, "No");
        EXPECT_TRUE(framesWithCommand(*board, 86).isEmpty());
        // A reply 10 s late to one try answers a later try that waits for
        // the same block (the same request): on a loaded machine the late
        // board may so answer a block or two. Silent, every try ends at its
        // first block: three tries of one block each, not three of eight.
        if (!late) {
            EXPECT_TRUE(q.startsWith("Board 1 Could Not Be Read For Input / Output Titles: 23 Values Were Not Read. "
                                     "Yes Writes Them To Board 1 From The Program's Defaults: Digital Output 2 Title, "))
                << q.toStdString();
            EXPECT_EQ(framesWithCommand(*board, 87).size(), 3);
        }
        EXPECT_EQ(reading.value(0), "Reading Board 1 For Input / Output Titles: Try 1 Of 3, Up To 4 s For The Reply");
        if (!late)
            EXPECT_EQ(reading.value(2),
                      "Reading Board 1 For Input / Output Titles: Try 3 Of 3, Up To 4 s For The Reply");

        // The board answers: the typed title goes with the board's own.
        board->clearRules();
        pumpEvents(20);
        Dialogs::clear();
        ASSERT_NO_FATAL_FAILURE(send("assignpoint"));
        EXPECT_TRUE(questions().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(block1(), typedWithTheBoards);
    });
}

INSTANTIATE_TEST_SUITE_P(Board, TitleBoard, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Late" : "Silent"); });

namespace {
class SensorFirmware : public UnreadQuestion, public ::testing::WithParamInterface<int> {};
} // namespace

// Sensor Setup on a new job, the board answering every read its firmware
// has: a sensor type changed and sent writes the types, and writes neither
// what the firmware cannot read (the sensor block below 19, the Celsius
// flag below 29) from the board file's blanks nor asks; the block the board
// answered (28) goes as the board holds it.
TEST_P(SensorFirmware, ASendWritesNothingTheFirmwareCannotRead)
{
    const int fw = GetParam();
    ASSERT_NO_FATAL_FAILURE(boardOf(fw));
    QByteArray block(boardsim::kSensorBlockBytes, '\0');
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i % 2 ? 1 : 40 + i);
    board->writeMemory(boardsim::kBlockMemory + 75 * 8, block);
    ASSERT_NO_FATAL_FAILURE(newJob(fw));
    startWithJob();
    inWindow("iosetup", [&] {
        ASSERT_NO_FATAL_FAILURE(editSensorSetup());
        QComboBox* type = iosetup().sensortype(0);
        type->setFocus();
        QTest::keyClick(type, Qt::Key_Down);
        board->clearLog();
        Dialogs::clear();
        ASSERT_NO_FATAL_FAILURE(send("iosetup"));
        EXPECT_TRUE(questions().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        ASSERT_EQ(framesWithCommand(*board, 72).size(), 1);
        EXPECT_EQ(framesWithCommand(*board, 72)[0][4], char(1));
        EXPECT_TRUE(framesWithCommand(*board, 60).isEmpty()) << "the Celsius flag";
        const QList<QByteArray> blocks = framesWithCommand(*board, 86);
        if (fw < 19) {
            EXPECT_TRUE(blocks.isEmpty()) << "the sensor block";
        } else {
            ASSERT_EQ(blocks.size(), 1);
            EXPECT_EQ(blocks[0].mid(5, boardsim::kSensorBlockBytes).toHex(' ').toStdString(),
                      block.toHex(' ').toStdString());
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Firmware, SensorFirmware, ::testing::Values(18, 28));

// Sensor Setup at firmware 21 on a board file kept at 21 whose Celsius flag
// (record 1487) is 1: the box shows it ticked, and the flag, saved in the
// board's own file, is the user's. Edit, Send writes it (command 60), as
// the bulk send of the same file does, though the board cannot read it.
TEST_F(UnreadQuestion, TheSavedCelsiusFlagGoesWithTheSend)
{
    ASSERT_NO_FATAL_FAILURE(boardOf(21));
    QStringList records(1695);
    records[1278] = QStringLiteral("21");
    for (int r = 1225; r <= 1233; ++r) // the averaging, as a save wrote it
        records[r - 1] = QStringLiteral("0");
    records[sensors::kCelsiusRecord - 1] = QStringLiteral("1");
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
    startWithJob();
    inWindow("iosetup", [&] {
        ASSERT_NO_FATAL_FAILURE(editSensorSetup());
        EXPECT_TRUE(iosetup().control<QCheckBox>(QStringLiteral("fc"))->isChecked());
        board->clearLog();
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::Yes);
        ASSERT_NO_FATAL_FAILURE(send("iosetup"));
        const QList<QByteArray> flags = framesWithCommand(*board, 60);
        ASSERT_EQ(flags.size(), 1) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(flags[0].mid(4, 4).toHex(' ').toStdString(), "04 02 d1 01");
    });
}

// At firmware 18 a range typed makes the block go: the rest of it cannot be
// read, so the Send asks, naming the other ranges, units and the reverse
// action from blanks; No writes nothing.
TEST_F(UnreadQuestion, ARangeTypedAtFirmware18AsksForTheRestOfTheBlock)
{
    ASSERT_NO_FATAL_FAILURE(boardOf(18));
    ASSERT_NO_FATAL_FAILURE(newJob(18));
    startWithJob();
    inWindow("iosetup", [&] {
        ASSERT_NO_FATAL_FAILURE(editSensorSetup());
        type(iosetup().sensordefine(0), "50");
        board->clearLog();
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::No);
        ASSERT_NO_FATAL_FAILURE(send("iosetup"));
        ASSERT_EQ(questions().size(), 1) << Dialogs::shownTexts().join('|').toStdString();
        const QString q = questions()[0];
        EXPECT_TRUE(q.contains("Yes Writes Them To Board 1 From Blanks (Zeros And Spaces): Input 1 High Range, "
                               "Input 2 Low Range, "))
            << q.toStdString();
        EXPECT_FALSE(q.contains("Input 1 Low Range")) << q.toStdString();
        EXPECT_FALSE(q.contains("Celsius")) << q.toStdString();
        EXPECT_FALSE(q.contains("Decimals")) << q.toStdString();
        EXPECT_TRUE(framesWithCommand(*board, 86).isEmpty());
        EXPECT_TRUE(framesWithCommand(*board, 72).isEmpty());
    });
}

// History Mode Setup at firmware 18 writes the mode alone (43): its
// question names that one value and its source, and Enter answers No.
TEST_F(UnreadQuestion, HistoryModesQuestionNamesTheOneByteItWrites)
{
    ASSERT_NO_FATAL_FAILURE(boardOf(18));
    ASSERT_NO_FATAL_FAILURE(newJob(18));
    never(44);
    startWithJob();
    inWindow("hismode", [&] {
        board->clearLog();
        Dialogs::clear();
        Dialogs::queueEnter();
        ASSERT_NO_FATAL_FAILURE(send("hismode"));
        EXPECT_EQ(questions(), QStringList{"Board 1 Could Not Be Read For History Mode Setup: One Value Was Not Read. "
                                           "Yes Writes It To Board 1 From Blanks (Zeros And Spaces): History Mode. "
                                           "Write It To Board 1?"})
            << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(Dialogs::shown().front().answer, "No");
        EXPECT_TRUE(framesWithCommand(*board, 43).isEmpty());
    });
}

namespace {
enum class Answered { Enter, Esc, TitleBarX };
class RealQuestion : public UnreadQuestion, public ::testing::WithParamInterface<Answered> {};
} // namespace

// The real box: No is its default button, and Enter, Esc and the title
// bar's X each write nothing (Holiday Schedules would write 38 zeros).
TEST_P(RealQuestion, EnterEscAndTheTitleBarXWriteNothing)
{
    const Answered how = GetParam();
    ASSERT_NO_FATAL_FAILURE(boardOf(18));
    ASSERT_NO_FATAL_FAILURE(newJob(18));
    never(25);
    startWithJob();
    inWindow("holiday", [&] {
        ASSERT_NO_FATAL_FAILURE(edit("holiday"));
        board->clearLog();
        Dialogs::clear();
        bool noIsDefault = false;
        int asked = 0;
        QTimer answer;
        answer.setInterval(1);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || !box->isVisible())
                    continue;
                if (!box->text().contains("Could Not Be Read For")) {
                    if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                        ok->click();
                    else
                        box->close();
                    continue;
                }
                ++asked;
                noIsDefault = box->defaultButton() == box->button(QMessageBox::No);
                if (how == Answered::Enter)
                    QTest::keyClick(box, Qt::Key_Return);
                else if (how == Answered::Esc)
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    box->close();
            }
        });
        answer.start();
        Dialogs::setScripted(false);
        send("holiday");
        Dialogs::setScripted(true);
        answer.stop();
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(noIsDefault);
        EXPECT_TRUE(framesWithCommand(*board, 24).isEmpty());
    });
}

INSTANTIATE_TEST_SUITE_P(Answers, RealQuestion,
                         ::testing::Values(Answered::Enter, Answered::Esc, Answered::TitleBarX),
                         [](const auto& info) {
                             return std::string(info.param == Answered::Enter ? "Enter"
                                                : info.param == Answered::Esc ? "Esc"
                                                                              : "TitleBarX");
                         });

namespace {
class Captions : public UnreadQuestion, public ::testing::WithParamInterface<int> {};
} // namespace

// Every value that the Send of a window that may ask writes has a caption,
// at the layouts of old and new firmware: none is named "Value k".
TEST_P(Captions, EveryValueHasACaption)
{
    const int fw = GetParam();
    alarms::registerWindows();
    form1().setVersion(QString::number(fw));
    for (const char* name : {"alarm", "holiday", "leadlag", "litecontrol", "hismode", "setpoint", "timeoverride",
                             "reset", "analogout", "daily", "locking", "pboverride", "Manual", "demand", "kwh_int",
                             "didoalarms", "Access"}) {
        auto* w = dynamic_cast<DataSetPattern*>(dataSetWindow(QString::fromLatin1(name)));
        ASSERT_NE(w, nullptr) << name;
        ASSERT_GT(w->elementCount(), 0) << name;
        for (int k = 1; k <= w->elementCount(); ++k)
            if (w->written(k))
                EXPECT_FALSE(w->valueName(k).startsWith("Value ")) << name << " element " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, Captions, ::testing::Values(8, 18, 33));

// An output the user gave a title is named by it, as its button shows it,
// in the question of a window that shows one output at a time (Setpoint
// Setup on a board that does not answer its read); Load Shedding names its
// values by its labels.
TEST_F(UnreadQuestion, TheQuestionNamesValuesByTheirCaptions)
{
    ASSERT_NO_FATAL_FAILURE(boardOf(18));
    alarms::registerWindows();
    boardsim::addSetpointCommands(*board);
    boardsim::addMeteringCommands(*board);
    QStringList records(1695);
    records[1278] = "18";
    records[615 - 1] = "Supply Fan";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
    never(27);
    never(38);
    startWithJob();
    inWindow("setpoint", [&] {
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::No);
        ASSERT_NO_FATAL_FAILURE(send("setpoint"));
        ASSERT_EQ(questions().size(), 1) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_TRUE(questions()[0].contains("From Blanks (Zeros And Spaces): Supply Fan mode, Supply Fan sensor, "
                                            "Supply Fan setpoint, Supply Fan offset 1, Supply Fan offset 2, "
                                            "Output 2 mode, "))
            << questions()[0].toStdString();
    });
    inWindow("demand", [&] {
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::No);
        ASSERT_NO_FATAL_FAILURE(send("demand"));
        ASSERT_EQ(questions().size(), 1) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_TRUE(questions()[0].contains("From Blanks (Zeros And Spaces): Current Shed Point, Level 1 Enable And "
                                            "Global Enable, Level 2 Enable, "))
            << questions()[0].toStdString();
    });
}
