// The alarm-status list: its file, the status and time-stamp passes against
// the simulated board, acknowledgements, the checks on rows and cells, and
// closing during a pass.

#include "support/setupfixture.h"

#include "app/openjob.h"
#include "boardsim/commands_alarms.h"
#include "common/recordfile.h"
#include "setup/alarms/alarmstat.h"
#include "support/specialfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <functional>

using namespace tvx;
using namespace tvx::test;

namespace {

// The same addresses as alarm 1's state and stamp in the alarm list tests, written here as high
// and low bytes.
constexpr int kAlarm1State = 60779; // 237, 107
constexpr int kAlarm1Stamp = 63925; // 249, 181

// Each test starts with the simulated board answering the alarm commands at address 2, and with
// the list's file under the job folder Site.
class AlarmList : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addAlarmCommands(*board);
        board->addAddress(2);
        openjob().jobpath = homeFile("Site");
        file = homeFile("Site/alarmdat.txt");
    }
    void writeFile(const QByteArray& bytes)
    {
        ASSERT_TRUE(writeFileAtomic(file, bytes, nullptr));
    }
    QByteArray fileBytes() const
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // One row: address 2, alarm 1.
    void oneRow() { writeFile(" 2 \r\n1\r\nBoiler\r\nBoard A\r\n2\r\n1\r\nOK\r\n????\r\n"); }

    // The one list object the tests drive; load and unload open and close its window.
    Alarmstat& a = alarmstat();
    QString file;
};

} // namespace

TEST_F(AlarmList, WithoutAFileAnEmptyOneIsMadeAndAddNumbersTheRows)
{
    // With no file, loading creates an empty one. Saving then writes only the row count, 0,
    // between blanks.
    a.load();
    EXPECT_EQ(a.form()->windowTitle(), "System Alarm Status");
    EXPECT_EQ(fileBytes(), QByteArray());
    QTableWidget* g = a.CoolFlex1();
    EXPECT_EQ(g->columnCount(), 8);
    EXPECT_EQ(g->horizontalHeaderItem(4)->text(), "Alarm # ");
    EXPECT_EQ(g->rowCount(), 1); // the set-up row, unnumbered
    EXPECT_EQ(a.saveall()->text(), "&Edit");
    EXPECT_FALSE(a.addalarm()->isEnabled());
    ASSERT_TRUE(a.alarmsave());
    EXPECT_EQ(fileBytes(), QByteArray(" 0 \r\n"));

    // Edit mode lets rows be added and clears udstop; saving leaves edit mode and sets it again.
    a.saveall()->click();
    EXPECT_EQ(a.saveall()->text(), "Save To File");
    EXPECT_FALSE(form1().udstop);
    a.addalarm()->click();
    a.addalarm()->click();
    // Two additions give almrows 3: it counts one more than the alarm rows.
    EXPECT_EQ(a.almrows, 3);
    EXPECT_EQ(g->rowCount(), 2);
    EXPECT_EQ(a.cell(1, 0), "1");
    EXPECT_EQ(a.cell(2, 0), "2");
    a.typeCell(1, 1, "Boiler");
    a.typeCell(1, 0, "9"); // row numbers are not typed
    a.saveall()->click();
    EXPECT_EQ(a.saveall()->text(), "Edit");
    EXPECT_TRUE(form1().udstop);
    // Each alarm row takes seven lines, here a number, the name and five empty fields. The typed 9
    // did not replace row 1's number.
    EXPECT_EQ(fileBytes(), QByteArray(" 3 \r\n1\r\nBoiler\r\n\r\n\r\n\r\n\r\n\r\n2\r\n\r\n\r\n\r\n\r\n\r\n\r\n"));
}

TEST_F(AlarmList, FileIsWrittenExactlyAndReadsBackWithUnknownStates)
{
    writeFile(" 2 \r\n1\r\nBoiler\r\nBoard A\r\n2\r\n1\r\nALARM\r\nSun 07:05\r\n");
    a.load();
    EXPECT_EQ(a.almrows, 2);
    EXPECT_EQ(a.cell(1, 2), "Board A");
    // Status and stamp are not taken from the file; they wait for the board.
    EXPECT_EQ(a.cell(1, 5), "????");
    EXPECT_EQ(a.cell(1, 6), "????");

    // Commas, quotes and leading blanks are ordinary characters.
    a.saveall()->click();
    a.typeCell(1, 1, " \"Boiler\", east");
    a.saveall()->click();
    // Closing and reopening reads the typed text back from the file.
    a.unload();
    a.load();
    EXPECT_EQ(a.cell(1, 1), " \"Boiler\", east");

    // A file that ends early keeps the rows read so far.
    a.unload(); // (closing writes the file)
    // Count 3, but only row 1 is whole and row 2 has just begun.
    writeFile(" 3 \r\n1\r\nA\r\nB\r\n1\r\n1\r\n\r\n\r\n2\r\nC\r\n");
    Dialogs::clear();
    a.load();
    EXPECT_EQ(a.cell(1, 1), "A");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Creation Error  62   Input past end of file"});
}

// A row count above the rows the file holds is damage: the message, and the
// list holds the rows that are there (and is saved so).
TEST_F(AlarmList, ARowCountAboveTheRowsHeldLoadsWhatIsThere)
{
    const QByteArray row = "1\r\nBoiler\r\nBoard A\r\n2\r\n1\r\nOK\r\n????\r\n";
    for (const char* count : {" 200 ", " 99999999 ", " 99999999999 "}) {
        SCOPED_TRACE(count);
        // Each count is larger than the rows given: one whole row and one only started.
        writeFile(QByteArray(count) + "\r\n" + row + "2\r\nPump\r\n");
        Dialogs::clear();
        a.load();
        // almrows 2 with a single grid row means only row 1 is kept and the started second row is
        // dropped.
        ASSERT_EQ(a.almrows, 2);
        EXPECT_EQ(a.CoolFlex1()->rowCount(), 1);
        EXPECT_EQ(a.cell(1, 1), "Boiler");
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Creation Error  62   Input past end of file"});
        a.unload();
        EXPECT_EQ(fileBytes(), " 2 \r\n1\r\nBoiler\r\nBoard A\r\n2\r\n1\r\n????\r\n????\r\n");
    }
}

TEST_F(AlarmList, AFifoOrDeviceInPlaceOfTheFileIsRefusedAtOnce)
{
    QDir().mkpath(homeFile("Site"));
    // A FIFO with no writer would block a read. The message must come at once, and the grid keeps
    // only its set-up row.
    ASSERT_TRUE(makeFifo(file));
    a.load();
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"File Creation Error  75   Path/File access error: alarmdat.txt is not a regular file"});
    EXPECT_EQ(a.CoolFlex1()->rowCount(), 1);
}

// What stands where the list's file was expected and could not be read.
struct UnreadFile {
    const char* what;
    std::function<bool(const QString&)> make;
    const char* message;
};

// Four kinds of path the list cannot read. The size case is one byte over the 1048576-byte limit
// named in its message.
const UnreadFile kUnreadFiles[] = {
    {"FIFO", makeFifo, "File Creation Error  75   Path/File access error: alarmdat.txt is not a regular file"},
    {"link to a device", makeDeviceLink,
     "File Creation Error  75   Path/File access error: alarmdat.txt is not a regular file"},
    {"folder", [](const QString& p) { return QDir().mkpath(p); },
     "File Creation Error  75   Path/File access error: alarmdat.txt is not a regular file"},
    {"over 1 MB", [](const QString& p) { return makeSizedFile(p, 1024 * 1024 + 1); },
     "File Creation Error  7   File too large (more than 1048576 bytes)"},
};

// A kind of file and its size, to see that it is the same file afterwards.
QString fileState(const QString& path)
{
    // Symlink, file and folder flags plus the size, or -1 for a non-file, so any change of kind or
    // length shows up.
    const QFileInfo info(path);
    return QString::number(int(info.isSymLink())) + QString::number(int(info.isFile())) +
           QString::number(int(info.isDir())) + QString::number(info.isFile() ? info.size() : -1);
}

TEST_F(AlarmList, AFileThatWasNotReadIsNeverReplacedUnasked)
{
    QDir().mkpath(homeFile("Site"));
    for (const UnreadFile& c : kUnreadFiles) {
        SCOPED_TRACE(c.what);
        // Both a file and a folder are removed, so the previous case's leftover does not get in
        // the way.
        QFile::remove(file);
        QDir(file).removeRecursively();
        ASSERT_TRUE(c.make(file));
        const QString before = fileState(file);

        // Looked at and closed: nothing is written.
        Dialogs::clear();
        a.load();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{c.message});
        EXPECT_EQ(a.CoolFlex1()->rowCount(), 1);
        a.unload();
        // Closing adds no dialog: the count stays at the one load message.
        EXPECT_EQ(Dialogs::shownTexts().size(), 1);
        EXPECT_EQ(fileState(file), before);

        // Edited without changing a row and saved: still nothing.
        a.load();
        a.saveall()->click();
        a.saveall()->click();
        // Entering edit mode and saving without changes leaves edit mode and writes nothing.
        EXPECT_FALSE(a.almedit);
        a.unload();
        EXPECT_EQ(fileState(file), before);

        // Rows entered: the user is asked, and "No" keeps the file.
        Dialogs::clear();
        a.load();
        a.saveall()->click();
        a.addalarm()->click();
        a.typeCell(1, 1, "Boiler");
        Dialogs::queueAnswer(Answer::No);
        a.saveall()->click();
        EXPECT_TRUE(a.almedit); // the rows stay, as typed
        Dialogs::queueAnswer(Answer::No);
        a.unload();
        EXPECT_EQ(fileState(file), before);
        const QStringList texts = Dialogs::shownTexts();
        ASSERT_EQ(texts.size(), 3);
        // texts[0] is the load error. The save and the close each ask the same question, and both
        // No answers leave the file as it was.
        EXPECT_EQ(texts[1], file + " could not be read when the list was opened.\nReplace it with the rows shown?");
        EXPECT_EQ(texts[2], texts[1]);
    }
}

TEST_F(AlarmList, RowsEnteredOverAnUnreadFileReplaceItWhenTheUserAgrees)
{
    QDir().mkpath(homeFile("Site"));
    // One byte over 1 MB, so load refuses it and the list starts empty.
    ASSERT_TRUE(makeSizedFile(file, 1024 * 1024 + 1));
    a.load();
    a.saveall()->click();
    a.addalarm()->click();
    a.typeCell(1, 1, "Boiler");
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    a.saveall()->click();
    EXPECT_FALSE(a.almedit);
    EXPECT_EQ(fileBytes(), QByteArray(" 2 \r\n1\r\nBoiler\r\n\r\n\r\n\r\n\r\n\r\n"));
    // Once the user has agreed, closing writes without asking, so only that one question was shown
    // since the clear.
    a.unload(); // the file is the list's own now: saved without asking
    EXPECT_EQ(Dialogs::shownTexts().size(), 1);
}

TEST_F(AlarmList, StatusTimeStampAndAcknowledgementOnTheWire)
{
    // Alarm 1 is set to ALARM on the board with stamp bytes day 0, 07:05, which the list shows as
    // Sun 07:05.
    oneRow();
    board->poke(kAlarm1State, 1);
    board->writeMemory(kAlarm1Stamp, bytesOf({0, 7, 5}));
    a.form()->show();
    board->clearLog();
    // One pass reads alarm 1's state, whose request carries 0xED 0x6B, and then its stamp,
    // carrying 0xF9 0xB5.
    form1().autoupdate();
    const QList<QByteArray> req = board->requests();
    ASSERT_EQ(req.size(), 2);
    EXPECT_EQ(req[0], bytesOf({0x05, 0x02, 0x39, 0x03, 0xED, 0x6B, 0x01, 0x9F, 0x03}));
    EXPECT_EQ(req[1], bytesOf({0x05, 0x02, 0x39, 0x03, 0xF9, 0xB5, 0x03, 0xF7, 0x03}));
    EXPECT_EQ(a.cell(1, 5), "ALARM");
    EXPECT_EQ(a.cell(1, 6), "Sun 07:05");
    EXPECT_TRUE(form1().alarmPicture());
    // Row 0, the set-up row, repeats the stamp.
    EXPECT_EQ(a.CoolFlex1()->item(0, 6)->text(), "Sun 07:05");

    // The acknowledgement goes out at the next pass, in place of the read.
    a.typeCell(1, 7, "1");
    // Typing 1 in column 7 only marks the row; nothing is sent until the next getalmstatus.
    EXPECT_EQ(a.ackflg[1], 1);
    board->clearLog();
    a.getalmstatus();
    ASSERT_EQ(board->requests().size(), 1);
    // Command 0x3C, counted as frame 60 in the next test, replaces the state read and sets alarm
    // 1's state to 0. The reply clears the flag and shows U.
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x02, 0x3C, 0x04, 0x04, 0xED, 0x6B, 0x00, 0xA6, 0x03}));
    EXPECT_EQ(a.cell(1, 7), "U");
    EXPECT_EQ(a.ackflg[1], 0);
    EXPECT_EQ(board->peek(kAlarm1State), 0);

    // Then the state is read again: OK, no stamp, the all-clear picture.
    board->clearLog();
    a.getalmstatus();
    a.getalarmtimestamp();
    EXPECT_EQ(board->requests().size(), 1);
    EXPECT_EQ(a.cell(1, 5), "OK");
    EXPECT_EQ(a.cell(1, 6), "????");
    EXPECT_FALSE(form1().alarmPicture());
}

TEST_F(AlarmList, AFailedAcknowledgementIsSentAgain)
{
    oneRow();
    board->poke(kAlarm1State, 1);
    a.load();
    a.typeCell(1, 7, "1");
    // The next exchange is answered with a NAK, so the flag stays set and no U appears.
    board->inject({boardsim::Fault::Nak});
    board->clearLog();
    a.getalmstatus();
    EXPECT_EQ(a.ackflg[1], 1);
    EXPECT_EQ(a.cell(1, 7), "");
    a.getalmstatus();
    // The two passes send two acknowledgement writes, frame 60, and no state read, frame 57.
    EXPECT_EQ(framesOf(60).size(), 2);
    EXPECT_TRUE(framesOf(57).isEmpty()); // the state waits for the acknowledgement
    EXPECT_EQ(a.cell(1, 7), "U");
}

TEST_F(AlarmList, OnlyPlainAddressesAndAlarmNumbersReachTheBoard)
{
    // Every row asks for an acknowledgement: a memory write goes out only
    // for a board address 1-255 and an alarm number 1-24.
    struct Case {
        const char* address;
        const char* alarm;
        QByteArray write; // empty: nothing is sent
    } cases[] = {
        {"", "1", {}},
        {"0", "1", {}},
        {"300", "1", {}},
        {"-1", "1", {}},
        {"2", "25", {}},
        {"2", "", {}},
        {"2", "9", bytesOf({0x05, 0x02, 0x3C, 0x04, 0x04, 0xED, 0x9E, 0x00, 0xD9, 0x03})},
        {"2", "17", bytesOf({0x05, 0x02, 0x3C, 0x04, 0x04, 0xF9, 0x8D, 0x00, 0xD4, 0x03})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + "/" + c.alarm);
        // Unloading comes first, even before the first load, so each case reads its own file.
        a.unload();
        writeFile(QByteArray(" 2 \r\n1\r\nx\r\ny\r\n") + c.address + "\r\n" + c.alarm + "\r\nOK\r\n????\r\n");
        a.load();
        a.typeCell(1, 7, "1");
        board->clearLog();
        a.getalmstatus();
        // Rows that cannot be sent keep their flag and never get a status.
        if (c.write.isEmpty()) {
            EXPECT_TRUE(board->requests().isEmpty());
            EXPECT_EQ(a.ackflg[1], 1);
            EXPECT_EQ(a.cell(1, 5), "????");
        } else {
            ASSERT_EQ(board->requests().size(), 1);
            // Alarm 9's write goes to 0xED 0x9E and alarm 17's to 0xF9 0x8D. These are the state
            // addresses tested for those alarms in the alarm list tests.
            EXPECT_EQ(board->requests()[0], c.write);
            EXPECT_EQ(a.cell(1, 7), "U");
        }
    }
}

TEST_F(AlarmList, LineBreaksAndTooManyRowsAreRefused)
{
    oneRow();
    a.load();
    a.saveall()->click();
    // A typed line break is refused in both the table and the grid, and the old text stays.
    a.typeCell(1, 1, "two\r\nlines");
    EXPECT_EQ(a.cell(1, 1), "Boiler");
    EXPECT_EQ(a.CoolFlex1()->item(0, 1)->text(), "Boiler");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"A cell cannot hold a line break."});
    a.saveall()->click();

    // 299 rows under a count of 300.
    QByteArray big = " 300 \r\n";
    for (int r = 1; r < 300; ++r)
        big += QByteArray::number(r) + "\r\nd\r\nb\r\n1\r\n1\r\nOK\r\n????\r\n";
    a.unload();
    writeFile(big);
    Dialogs::clear();
    a.load();
    // 255 alarms plus the set-up row are kept; the rest are dropped with one message.
    EXPECT_EQ(a.almrows, 256);
    EXPECT_EQ(a.cell(255, 0), "255");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"The alarm list holds at most 255 alarms."});
    a.saveall()->click();
    // Adding past 255 alarms is refused with a second message, and no row is added.
    a.addalarm()->click();
    EXPECT_EQ(a.almrows, 256);
    EXPECT_EQ(Dialogs::shownTexts().size(), 2);
}

TEST_F(AlarmList, AFailedWriteIsReportedAndKeepsTheOldFile)
{
    oneRow();
    a.load();
    a.saveall()->click();
    a.typeCell(1, 1, "Chiller");
    // The hook makes every write fail. It is cleared before the checks, so the later save goes
    // through.
    setWriteFailureHook([](qint64) { return false; });
    a.saveall()->click();
    setWriteFailureHook({});
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_TRUE(Dialogs::shownTexts()[0].startsWith("File Creation Error  61"));
    EXPECT_TRUE(a.almedit); // still editing, nothing lost
    EXPECT_EQ(a.cell(1, 1), "Chiller");
    // The old file still holds the name from before the edit.
    EXPECT_TRUE(fileBytes().contains("Boiler"));
    a.saveall()->click();
    EXPECT_TRUE(fileBytes().contains("Chiller"));
}

TEST_F(AlarmList, ClosingDuringAPassEndsOnlyThatExchange)
{
    // Two rows, both for board address 2, alarms 1 and 2, so a full pass would send two state
    // reads.
    writeFile(" 3 \r\n1\r\nA\r\nB\r\n2\r\n1\r\nOK\r\n????\r\n2\r\nC\r\nD\r\n2\r\n2\r\nOK\r\n????\r\n");
    a.form()->show();
    a.saveall()->click(); // edit mode: the close must still let the refresh run again
    // Set by hand, as it would be outside edit mode.
    form1().udstop = true;
    board->setReplyDelay(1.0); // the reply would come after the close
    bool closed = false;
    // On the first outgoing state read, the close is queued on the event loop. It therefore runs
    // while autoupdate is still waiting out the one-second reply.
    board->logSink = [&](const QString& line) {
        if (!closed && line.startsWith("<- 05 02 39")) {
            closed = true;
            QTimer::singleShot(0, [this] { a.unload(UnloadMode::User); });
        }
    };
    board->clearLog();
    form1().autoupdate();
    board->logSink = nullptr;
    EXPECT_TRUE(closed);
    EXPECT_FALSE(a.isLoaded());
    // The close ends the pass after the first read, so the second row is never asked for.
    EXPECT_EQ(framesOf(57).size(), 1); // the second row was not polled
    EXPECT_EQ(form6().flush, 0);
    EXPECT_TRUE(form1().udstop);
    // The list was saved on closing, with its row count.
    EXPECT_TRUE(fileBytes().startsWith(" 3 \r\n"));

    // The next exchange of another window goes out.
    board->setReplyDelay(0);
    // Lets the late reply arrive and be discarded, so it is not taken as the answer to
    // version_chk.
    pumpEvents(100); // the aborted reply comes and goes
    board->clearLog();
    form1().version_chk();
    EXPECT_FALSE(failed());
}

TEST_F(AlarmList, Screenshot)
{
    // Three alarms on two boards, addresses 1 and 2.
    writeFile(" 4 \r\n1\r\nBoiler lockout\r\nMain Board\r\n1\r\n1\r\nOK\r\n????\r\n"
              "2\r\nLow supply air\r\nMain Board\r\n1\r\n9\r\nOK\r\n????\r\n"
              "3\r\nChiller fault\r\nEast Wing\r\n2\r\n17\r\nOK\r\n????\r\n");
    board->poke(kAlarm1State, 1);
    board->writeMemory(kAlarm1Stamp, bytesOf({1, 8, 5}));
    // Address 1 is added so the rows on board 1 are answered too.
    board->addAddress(1);
    a.form()->show();
    a.getalmstatus();
    a.getalarmtimestamp();
    EXPECT_EQ(a.cell(1, 6), "Mon 08:05");
    pumpEvents(50);
    const QImage shot = a.form()->grab().toImage();
    EXPECT_GT(shot.width(), 700);
    // The picture is saved next to the test program.
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("alarmstat-window.png")));
}
