// The history retrieval window against the simulated board through the link.
#include "app/jobstore.h"
#include "app/openjob.h"
#include "app/scaling.h"
#include "boardsim/commands_history.h"
#include "common/wait.h"
#include "history/histupload.h"
#include "support/carrierswitch.h"
#include "support/setupfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <optional>

namespace tvx::test {

namespace {
QString hex(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex(' ')).toUpper();
}
// A month other than this one, so that no end day is moved to today.
int testMonth()
{
    return QDate::currentDate().month() == 3 ? 4 : 3;
}
} // namespace

class HistuploadWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        board->setFirmware(21);
        board->clock().year = 24;
        boardsim::addHistoryCommands(*board);
        openjob().jobpath = QDir(home()).filePath("Site");
        openjob().systemname = "Plant";
        form1().setPanel(4, "board1.KVL");
        form1().globals.dilog[0] = "A";
        form1().globals.dilog[1] = "B";
        form1().version_chk();
        Dialogs::setScripted(true);
    }
    void TearDown() override
    {
        if (w.isLoaded())
            w.discardControls();
        SetupTest::TearDown();
    }
    void setSetup(std::initializer_list<std::pair<int, int>> bytes)
    {
        QByteArray s(50, '\0');
        for (auto [k, v] : bytes)
            s[k - 1] = char(v);
        boardsim::historyOf(*board).setup = s;
    }
    void dates(int sm, int sd, int em, int ed)
    {
        w.huText(1)->setCurrentText(QString::number(sm));
        w.huText(2)->setCurrentText(QString::number(sd));
        w.huText(3)->setCurrentText(QString::number(em));
        w.huText(4)->setCurrentText(QString::number(ed));
    }
    // kW meters 1 and 2, 15 minutes: 27 records on day 8 of month m make
    // three 97-byte blocks; days 8-10 retrieved into Site/kw.txt.
    void retrieveKw(int m)
    {
        setSetup({{9, 3}, {10, 15}, {15, 10}});
        QByteArray recs;
        for (int q = 0; q < 27; ++q)
            recs += boardsim::historyStamp(m, 8, q) + (char(q) + QByteArray(3, '\0')).repeated(2);
        boardsim::logRecords(*board, 54, 0, 10, recs);
        w.load();
        w.uploadsel(4)->setChecked(true);
        dates(m, 8, m, 10);
        Dialogs::queueFile(homeFile("Site/kw.txt"));
        w.huCommand1()->click();
    }
    // kWh meter 1 logs 10, 20 and 30 pulses on days 1-3 of the month
    // returned (every board address answers the same).
    int logKwh()
    {
        setSetup({{16, 1}, {22, 6}});
        const int m = testMonth();
        QByteArray recs;
        for (int d = 1; d <= 3; ++d)
            recs += boardsim::historyStamp(m, d, 0) + char(d * 10) + QByteArray(3, '\0');
        boardsim::logRecords(*board, 53, 0, 6, recs);
        return m;
    }
    // An all-boards run of the kWh history of days 1-3 of month m into
    // Site/May.txt, with or without the meters' statements.
    void runAllBoardsKwh(int m, bool statements)
    {
        w.load();
        w.supload()->setChecked(true);
        w.uploadsel(0)->setChecked(true);
        if (statements)
            w.submeter()->setChecked(true);
        dates(m, 1, m, 3);
        Dialogs::queueFile(homeFile("Site/May.txt"));
        w.huCommand1()->click();
    }
    // The kWh history was asked of these two boards, in this order.
    void expectKwhAskedOf(int first, int second)
    {
        const QList<QByteArray> kwh = framesOf(53);
        ASSERT_EQ(kwh.size(), 2);
        EXPECT_EQ(kwh[0][1], first);
        EXPECT_EQ(kwh[1][1], second);
    }
    QByteArray file(const QString& name)
    {
        QFile f(homeFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    Histupload& w = histupload();
};

TEST_F(HistuploadWindow, KwRetrievalFramesAndFile)
{
    const int m = testMonth();
    carrier->clearInput();
    const int before = static_cast<int>(carrier->sent().size());
    retrieveKw(m);

    // The request, then one raw 0D after each of the three data blocks.
    QStringList wire;
    for (int i = before; i < carrier->sent().size(); ++i)
        wire << hex(carrier->sent()[i]);
    const int at = static_cast<int>(wire.indexOf(hex(SetupTest::wire(1, 54, bytesOf({95, m, 8, m, 10})))));
    ASSERT_GE(at, 0) << wire.join(" | ").toStdString();
    EXPECT_EQ(wire.mid(at + 1), (QStringList{"0D", "0D", "0D"}));
    if (m == 3) {
        EXPECT_EQ(wire[at], "05 01 36 05 5F 03 08 03 0A BB 03");
    }

    const QByteArray csv = file("Site/kw.csv");
    EXPECT_TRUE(csv.startsWith("System Name,Board Name,Date & Time,kw_A,kw_B,kw_\r\n"
                               "Plant,board1.KVL," + QByteArray::number(m) + "/ 8 /24   0:0,           0 , 0 ,\r\n"))
        << csv.left(200).toStdString();
    EXPECT_EQ(csv.count("\r\n"), 1 + 27 + 2);
    EXPECT_EQ(w.hublock()->text(), "3");
    EXPECT_EQ(w.rcount()->text(), "27");
    EXPECT_EQ(w.uploadstatus()->text(), "History Upload Complete !!!!");
    EXPECT_TRUE(w.hudone()->isEnabled());
}

// The transfer ended by the end marker: "Wait Cycles" (`hutbtout`) shows 0,
// and `tstat` the outcome of the link's last wait, 0 for a good one.
TEST_F(HistuploadWindow, TheWaitFiguresAfterTheEndMarker)
{
    retrieveKw(testMonth());
    EXPECT_EQ(w.hublock()->text(), "3");
    auto* hutbtout = w.form()->findChild<QLabel*>("hutbtout");
    auto* tstat = w.form()->findChild<QLabel*>("tstat");
    ASSERT_TRUE(hutbtout);
    EXPECT_EQ(hutbtout->text(), "0");
    ASSERT_TRUE(tstat) << "no tstat label";
    EXPECT_EQ(tstat->text(), "0");
}

TEST_F(HistuploadWindow, RefusalsBeforeAnyTraffic)
{
    w.load();
    w.uploadsel(9)->setChecked(true);
    struct Case { int sm, sd, em, ed; const char* message; };
    const int m = testMonth();
    for (const Case c : {Case{m, 1, m + 2, 1, "End Month Invalid (Two Month Span Maxium)"},
                         Case{m, 0, m, 3, "Invalid Input"}}) {
        Dialogs::clear();
        dates(c.sm, c.sd, c.em, c.ed);
        board->clearLog();
        w.huCommand1()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{c.message});
        EXPECT_TRUE(board->requests().isEmpty());
    }
    // No file chosen.
    Dialogs::clear();
    dates(m, 1, m, 3);
    w.huCommand1()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Bad Filname"});
    // Cancel with nothing running.
    Dialogs::clear();
    w.hucancel()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Nothing To Cancel Press Ok"});
    // Over the HTTP gateway the next-block byte cannot pass.
    Dialogs::clear();
    form6().comm.internetflg = true;
    form6().comm.supervisorflg = true;
    w.huCommand1()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{history::gatewayRefusal()});
    form6().comm.internetflg = false;
    form6().comm.supervisorflg = false;
}

// The open board file's name gives no board address (a copy kept beside
// the board files, opened while on line): the retrieval from that one board
// is refused before anything is asked, naming why as Connect and Send do,
// not run into a set-up read the link cannot send.
TEST_F(HistuploadWindow, OneBoardOfAFileWithoutAnAddressIsRefusedWithWhy)
{
    ASSERT_TRUE(record::writeTextFile(homeFile("Site/board1 - Copy.KVL"), 128, QStringList(1695), nullptr));
    // The tests after this one have no file without a board open.
    struct Closed {
        ~Closed() { form1().closeBoardFile(); }
    } closed;
    ASSERT_TRUE(jobstore::switchBoardFile(homeFile("Site/board1 - Copy.KVL"), "board1 - Copy.KVL"));
    w.load();
    w.uploadsel(9)->setChecked(true);
    const int m = testMonth();
    dates(m, 1, m, 3);
    Dialogs::clear();
    board->clearLog();
    Dialogs::queueFile(homeFile("Site/May.txt"));
    w.huCommand1()->click();
    // A copy of board1.KVL: it says how to use what it holds.
    const QString why = jobstore::boardOfFile(homeFile("Site"), "board1 - Copy.KVL").why;
    EXPECT_TRUE(why.startsWith("board1 - Copy.KVL Is A Copy Of board1.KVL, Board 1's File: A Copy Is Only Viewed"))
        << why.toStdString();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{why});
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_FALSE(QFile::exists(homeFile("Site/May.csv")));
}

// A history file or billing statement that cannot be written is found out
// before the first request: the message names the file and why, nothing is
// asked of the board (not even the set-up read), and the file is kept.
TEST_F(HistuploadWindow, AFileThatCannotBeWrittenIsToldBeforeAnyRequest)
{
    setSetup({{16, 1}, {22, 6}});
    w.load();
    w.uploadsel(0)->setChecked(true);
    w.uploadsel(9)->setChecked(true);
    const int m = testMonth();
    dates(m, 1, m, 3);
    struct Case {
        const char* chosen;
        const char* readOnly;
        bool submeter;
        const char* message;
    } cases[] = {
        {"Site/hist#1.csv", "Site/hist#1.csv", false,
         "File Error  70   hist#1.csv is read-only: permission denied"},
        {"Site/May.txt", "Site/May.csv", true, "File Error  70   May.csv is read-only: permission denied"},
        {"Site/May.txt", "Site/MayMeter3_.txt", true,
         "File Error  70   MayMeter3_.txt is read-only: permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.readOnly);
        QFile f(homeFile(c.readOnly));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("kept") == 4);
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        w.submeter()->setChecked(c.submeter);
        Dialogs::clear();
        board->clearLog();
        Dialogs::queueFile(homeFile(c.chosen));
        w.huCommand1()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{c.message});
        EXPECT_TRUE(board->requests().isEmpty());
        EXPECT_EQ(file(c.readOnly), "kept");
        EXPECT_TRUE(w.huCommand1()->isEnabled());
        EXPECT_TRUE(w.hudone()->isEnabled());
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    // Without sub-metering no statement is written, so none is looked at.
    ASSERT_TRUE(QFile(homeFile("Site/MayMeter3_.txt"))
                    .setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    w.submeter()->setChecked(false);
    Dialogs::clear();
    board->clearLog();
    Dialogs::queueFile(homeFile("Site/May.txt"));
    w.huCommand1()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_FALSE(board->requests().isEmpty());
    EXPECT_EQ(w.uploadstatus()->text(), "History Upload Complete !!!!");
}

TEST_F(HistuploadWindow, SelectionsRetryBoxAndFailureStatus)
{
    w.load();
    w.uploadsel(10)->click();
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(w.uploadsel(i)->isChecked()) << i;
    w.uploadsel(10)->click();
    EXPECT_FALSE(w.uploadsel(11)->isChecked());
    struct Retry { const char* text; int count; const char* shown; };
    for (const Retry r : {Retry{"300", 1, "1"}, Retry{"255", 255, "255"}, Retry{"abc", 0, "abc"},
                          Retry{"2.5", 2, "2.5"}, Retry{"-4", 0, "-4"}}) {
        w.uretry()->setText(r.text);
        EXPECT_EQ(form1().globals.tryagain, r.count) << r.text;
        EXPECT_EQ(w.uretry()->text(), r.shown);
    }
    // Ticks of 0-9 survive closing; "I/O Runtimes" does not.
    w.uploadsel(9)->setChecked(true);
    w.uploadsel(11)->setChecked(true);
    w.hudone()->click();
    EXPECT_TRUE(w.uploadsel(9)->isChecked());
    EXPECT_FALSE(w.uploadsel(11)->isChecked());

    // The board never answers the inputs' requests: the status names them.
    setSetup({{2, 1}, {3, 15}, {8, 4}});
    board->commands().remove(56);
    form1().globals.tryagain = 1;
    setTimeScale(0.002); // 21 reply waits of 10 s
    const int m = testMonth();
    dates(m, 1, m, 3);
    Dialogs::queueFile(homeFile("Site/ai.csv"));
    w.huCommand1()->click();
    EXPECT_EQ(w.uploadstatus()->text(), "History Upload Incomplete; failed: Analog Inputs (1-8)");
    EXPECT_EQ(form1().globals.tryagain, 20);
    EXPECT_EQ(file("Site/ai.csv"), "System Name,Board Name,Date & Time,,\r\n \r\n \r\n");
}

TEST_F(HistuploadWindow, CancelDuringRun)
{
    setSetup({{2, 255}, {3, 15}, {8, 18}});
    const int m = testMonth();
    board->setReplyDelay(0.5);
    w.load();
    w.uploadsel(9)->setChecked(true);
    dates(m, 1, m, 20);
    Dialogs::queueFile(homeFile("Site/c.csv"));
    // Cancel once the first input request is on the line.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [this, &poll] {
        if (framesOf(56).isEmpty())
            return;
        poll.stop();
        EXPECT_FALSE(w.hudone()->isEnabled());
        EXPECT_FALSE(w.unload(UnloadMode::User)); // closing is refused during a run
        w.hucancel()->click();
    });
    poll.start(1);
    w.huCommand1()->click();
    EXPECT_EQ(w.uploadstatus()->text(), "History Upload Cancelled");
    EXPECT_EQ(framesOf(56).size(), 1);
    EXPECT_GE(Dialogs::beeps(), 1);
}

TEST_F(HistuploadWindow, AllBoardsWithStatements)
{
    // Two board files; the board answers at both addresses with the same
    // kWh history (meter 1: 10, 20, 30 pulses).
    board->addAddress(2);
    const int m = logKwh();
    for (const char* name : {"board1.KVL", "board2.KVL"}) {
        QStringList records(1695);
        records[1657] = QStringLiteral("Tenant ") + name[5];
        records[1662] = "0.12";
        records[1665] = "Thank you";
        ASSERT_TRUE(record::writeTextFile(homeFile(QStringLiteral("Site/") + name), 128, records, nullptr));
    }
    setTimeScale(0.002); // the 1.5 s pause before each board
    runAllBoardsKwh(m, true);
    EXPECT_EQ(w.uploadstatus()->text(), "History Upload Complete !!!!");
    ASSERT_NO_FATAL_FAILURE(expectKwhAskedOf(1, 2));
    const QByteArray csv = file("Site/May.csv");
    EXPECT_EQ(csv.count(",,Total KwH Usage:,60,0,0,0\r\n"), 2); // each board counts from zero
    EXPECT_EQ(csv.count("board2.KVL," + QByteArray::number(m) + "/ 3 /24,   30 ,\r\n"), 1);
    const QByteArray st = file("Site/MayMeter1_Tenant 2.txt");
    EXPECT_EQ(st.count("\r\n"), 23);
    EXPECT_TRUE(st.contains("Amount Due:  $7.20\r\n\r\n\r\nThank you\r\n"));
    EXPECT_EQ(file("Site/MayMeter2_.txt").count("Amount Due:  $0.00"), 1);
}

// One board, one file: beside board1.KVL, site_002.KVL and a copy of it
// that names board 2 too and sorts first. An all-boards run reads board 2
// once, for site_002.KVL, and names the copy with why it is passed over:
// passed over on purpose, it is no failure, and the run is complete.
TEST_F(HistuploadWindow, AllBoardsPassesOverACopyNamingABoard)
{
    board->addAddress(2);
    const int m = logKwh();
    setTimeScale(0.002); // the 1.5 s pause before each board
    for (const char* name : {"board1.KVL", "site_002.KVL", "Copy of site_002.KVL"}) {
        QStringList records(1695);
        records[1657] = QStringLiteral("Tenant");
        ASSERT_TRUE(record::writeTextFile(homeFile(QStringLiteral("Site/") + name), 128, records, nullptr));
    }
    Dialogs::clear();
    board->clearLog();
    runAllBoardsKwh(m, true);
    const QString why = jobstore::passedOverReason(homeFile("Site"), "Copy of site_002.KVL");
    EXPECT_TRUE(why.startsWith("Copy of site_002.KVL Is A Copy Of site_002.KVL, Board 2's File: A Copy Is Only Viewed"))
        << why.toStdString();
    EXPECT_EQ(w.uploadstatus()->text(),
              "History Upload Complete !!!!; passed over: Copy of site_002.KVL: " + why);
    ASSERT_NO_FATAL_FAILURE(expectKwhAskedOf(1, 2));
    const QByteArray csv = file("Site/May.csv");
    EXPECT_EQ(csv.count("Copy of site_002.KVL"), 0) << csv.toStdString();
    EXPECT_EQ(csv.count(",site_002.KVL,"), 3) << csv.toStdString();
    w.hudone()->click();
}

// In an all-boards run, a board whose statement cannot be written, or whose
// board file was not read completely, is asked nothing; the status names
// the file and why, and the boards after it are retrieved.
TEST_F(HistuploadWindow, AllBoardsNamesABoardItCannotServeAndGoesOn)
{
    board->addAddress(2);
    board->addAddress(3);
    const int m = logKwh();
    struct Case {
        const char* name;
        const char* badRecord; // board 2's record 611
        const char* readOnly;  // a file made read-only
        const char* status;
    } cases[] = {
        {"statement read-only", "0", "Site/MayMeter1_Tenant 2.txt",
         "History Upload Incomplete; failed: board2.KVL: not retrieved (MayMeter1_Tenant 2.txt is read-only: "
         "permission denied)"},
        {"board file not read completely", "300", nullptr,
         "History Upload Incomplete; failed: board2.KVL: not retrieved (board2.KVL was not read completely)"},
    };
    setTimeScale(0.002); // the 1.5 s pause before each board
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* name : {"board1.KVL", "board2.KVL", "board3.KVL"}) {
            QStringList records(1695);
            records[1657] = QStringLiteral("Tenant ") + name[5];
            if (name[5] == '2')
                records[611 - 1] = c.badRecord;
            ASSERT_TRUE(record::writeTextFile(homeFile(QStringLiteral("Site/") + name), 128, records, nullptr));
        }
        QFile kept;
        if (c.readOnly) {
            kept.setFileName(homeFile(c.readOnly));
            ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("kept") == 4);
            kept.close();
            ASSERT_TRUE(kept.setPermissions(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        }
        Dialogs::clear();
        board->clearLog();
        runAllBoardsKwh(m, true);
        EXPECT_EQ(w.uploadstatus()->text(), QString(c.status));
        for (const QByteArray& f : board->requests()) // frames, and the raw next-block bytes
            EXPECT_TRUE(f.size() < 2 || f[1] != 2) << f.toHex(' ').toStdString();
        ASSERT_NO_FATAL_FAILURE(expectKwhAskedOf(1, 3));
        const QByteArray csv = file("Site/May.csv");
        EXPECT_EQ(csv.count("board3.KVL," + QByteArray::number(m) + "/ 3 /24,   30 ,\r\n"), 1) << csv.toStdString();
        EXPECT_EQ(csv.count("board2.KVL"), 0);
        EXPECT_TRUE(file("Site/MayMeter1_Tenant 3.txt").contains("Tenant 3"));
        if (c.readOnly) {
            EXPECT_EQ(file(c.readOnly), "kept");
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
            ASSERT_TRUE(kept.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
            ASSERT_TRUE(kept.remove());
        } else {
            // The switch's own report of the read.
            EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Error 6   Overflow"});
        }
        w.hudone()->click();
    }
}

// In an all-boards run a file manager's copy of board1.KVL, whose name
// gives no board address, is passed over for the reason the bulk transfer
// gives, before anything goes to a board; the boards go on. Passed over on
// purpose beside board 1's own file, it is named and no failure: the run is
// complete.
TEST_F(HistuploadWindow, AllBoardsPassOverACopyForTheReasonTheBulkTransferGives)
{
    board->addAddress(2);
    const int m = logKwh();
    for (const char* name : {"board1.KVL", "board1 - Copy.KVL", "board2.KVL"})
        ASSERT_TRUE(record::writeTextFile(homeFile(QStringLiteral("Site/") + name), 128, QStringList(1695), nullptr));
    setTimeScale(0.002); // the 1.5 s pause before each board
    runAllBoardsKwh(m, false);
    EXPECT_EQ(w.uploadstatus()->text(), "History Upload Complete !!!!; passed over: board1 - Copy.KVL: " +
                                            jobstore::passedOverReason(homeFile("Site"), "board1 - Copy.KVL"));
    EXPECT_TRUE(jobstore::passedOverReason(homeFile("Site"), "board1 - Copy.KVL")
                    .startsWith("board1 - Copy.KVL Is A Copy Of board1.KVL, Board 1's File: A Copy Is Only Viewed"));
    EXPECT_EQ(jobstore::passedOverReason(homeFile("Site"), "board1.KVL"), "");
    // Each board once, and nothing to an address the copy's name lacks.
    for (const QByteArray& f : board->requests())
        EXPECT_TRUE(f.size() < 2 || f[1] != 0) << f.toHex(' ').toStdString();
    ASSERT_NO_FATAL_FAILURE(expectKwhAskedOf(1, 2));
    const QByteArray csv = file("Site/May.csv");
    EXPECT_EQ(csv.count("board1 - Copy.KVL"), 0);
    EXPECT_EQ(csv.count("board2.KVL," + QByteArray::number(m) + "/ 3 /24,   30 ,\r\n"), 1) << csv.toStdString();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
}

// A statement that cannot be written when its turn comes (the check before
// the run passed) is named with why in the status.
TEST_F(HistuploadWindow, AStatementThatFailsAtItsWriteIsNamedWithWhy)
{
    setSetup({{16, 1}, {22, 6}});
    const int m = testMonth();
    boardsim::logRecords(*board, 53, 0, 6, boardsim::historyStamp(m, 2, 0) + QByteArray("\x07\0\0\0", 4));
    w.load();
    w.uploadsel(0)->setChecked(true);
    w.submeter()->setChecked(true);
    dates(m, 1, m, 3);
    Dialogs::queueFile(homeFile("Site/May.txt"));
    int writes = 0;
    setWriteFailureHook([&writes](qint64) { return ++writes != 1; }); // the first statement
    w.huCommand1()->click();
    setWriteFailureHook(nullptr);
    EXPECT_EQ(w.uploadstatus()->text(),
              QString("History Upload Incomplete; failed: MayMeter1_.txt cannot be written: no space left on device"));
    EXPECT_EQ(file("Site/MayMeter1_.txt"), "<missing>");
    EXPECT_TRUE(file("Site/May.csv").contains("Total KwH Usage:"));
}

// Billing dates reach the statements and the file's billing block as the
// billing window shows them (m/d/yy), whatever the board file holds; so
// does a price that is no number, which bills nothing.
TEST_F(HistuploadWindow, BillingDatesAsTheBillingWindowShowsThem)
{
    board->setFirmware(19); // old layout: kWh meters 2-4 get a billing block
    form1().version_chk();
    const int m = testMonth();
    boardsim::logRecords(*board, 53, 2, 6, boardsim::historyStamp(m, 2, 0) + QByteArray("\x07\0\0\0", 4));
    QStringList& d = form1().dbdata;
    for (int first : {1658, 1667}) { // meters 1 and 2: billing date, due date
        d[first + 5] = "03/15/2023";
        d[first + 6] = "02/01/2023";
    }
    d[1658 + 4] = "abc"; // meter 1's price
    w.load();
    w.uploadsel(0)->setChecked(true);
    w.uploadsel(1)->setChecked(true);
    w.submeter()->setChecked(true);
    dates(m, 1, m, 3);
    Dialogs::queueFile(homeFile("Site/May.txt"));
    w.huCommand1()->click();
    const QByteArray csv = file("Site/May.csv");
    EXPECT_TRUE(csv.contains("\r\nBilling Date:  3/15/23,,Due Date:  2/1/23\r\n  \r\nSystem Name,")) << csv.toStdString();
    const QByteArray st = file("Site/MayMeter1_.txt");
    EXPECT_TRUE(st.contains("\r\nDue Date: 2/1/23\r\n")) << st.toStdString();
    EXPECT_TRUE(st.contains("Price Per Pulse:  abc\r\n")) << st.toStdString();
    EXPECT_TRUE(st.contains("Amount Due:  $0.00")) << st.toStdString();
}

// Below firmware 18 an input's one-byte count is scaled for its sensor:
// a 0-10 V input from 32 to 212 logs count 72 as 72 x 180 / 4095 + 32.
TEST_F(HistuploadWindow, OneByteInputsAreScaledForTheirSensor)
{
    board->setFirmware(17);
    form1().version_chk();
    setSetup({{2, 3}, {3, 60}, {8, 6}});
    sensorSetup().sensdat[1] = "1";
    sensorSetup().rangedat[1] = "32";
    sensorSetup().rangedat[2] = "212";
    const int m = testMonth();
    boardsim::logRecords(*board, 56, 0, 10, boardsim::historyStamp(m, 2, 4) + QByteArray("\x48\x48\0\0\0\0\0\0", 8));
    w.load();
    w.uploadsel(9)->setChecked(true);
    dates(m, 1, m, 3);
    Dialogs::queueFile(homeFile("Site/inputs.txt"));
    w.huCommand1()->click();
    const QByteArray csv = file("Site/inputs.csv");
    // Input 2, a thermistor, keeps its count.
    EXPECT_TRUE(csv.contains("Temperature Inputs," + QByteArray::number(m) + "/2/24 1:0,          35.2 , 72 , 0 ,"))
        << csv.toStdString();
}

// The end marker of a kW request's first try comes 2.45 reply waits after
// the next-block byte that asked for it, well past that byte's reply wait,
// from a board that answered every block before it in time. The request's
// second try waits for it and comes whole; the file is the clean run's.
class LateEndMarkerBase : public HistuploadWindow {
protected:
    void useCarrier(LinkKind kind)
    {
        ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *board, kind));
        wait = kind == LinkKind::Serial ? 10.0 : 4.0; // a block's reply wait
        setTimeScale(0.2 / wait); // a reply wait lasts 200 ms
    }
    void TearDown() override
    {
        carrier.reset();
        HistuploadWindow::TearDown();
    }
    // Retrieves kW meters 1 and 2 of the 8th to the 10th into Site/<name>.csv.
    QByteArray retrieve(const QString& name)
    {
        Dialogs::queueFile(homeFile("Site/" + name + ".txt"));
        w.huCommand1()->click();
        return file("Site/" + name + ".csv");
    }

    // kW meters 1 and 2 every 15 minutes of the 8th, quarters `from` to
    // `to` (nine records make a 97-byte block).
    static QByteArray quarters(int from, int to)
    {
        QByteArray recs;
        for (int q = from; q < to; ++q)
            recs += boardsim::historyStamp(testMonth(), 8, q) + (char(q) + QByteArray(3, '\0')).repeated(2);
        return recs;
    }
    // The board logs `records` quarters and answers each request 0.3 reply
    // waits after it.
    void logQuarters(int records)
    {
        setSetup({{9, 3}, {10, 15}, {15, 10}});
        boardsim::logRecords(*board, 54, 0, 10, quarters(0, records));
        board->addRule({54, {}, 0.3 * wait});
    }

    // The board takes one frame at a time and answers each 0.3 reply waits
    // after it; the first end marker after `late()` turns true comes
    // `seconds` after its next-block byte instead. `came` turns true then.
    void endMarkerLate(double seconds, const bool& late, bool& came)
    {
        board->setOneAtATime(true);
        const auto next = board->rawByte;
        board->rawByte = [next, seconds, &late, &came, this](boardsim::Board& b, std::uint8_t byte) {
            std::optional<QByteArray> r = next(b, byte);
            const bool end = r && r->size() > 5 && r->at(4) == 0 && r->at(5) == 0;
            if (r)
                b.inject({boardsim::Fault::Delay, -1, end && late && !came ? seconds : 0.3 * wait});
            came = came || (end && late);
            return r;
        };
    }

    // 27 records make three blocks. The board takes one frame at a time,
    // each block 0.3 reply waits after its request; once the end marker is
    // to be late, the first one `seconds` late. A clean run, then the late
    // one: the late run's file must be the clean run's, under "Complete".
    void expectTheLateRunAsTheClean(double seconds)
    {
        logQuarters(27);
        const int m = testMonth();
        endMarkerLate(seconds, endLate, came);
        w.load();
        w.uploadsel(4)->setChecked(true);
        dates(m, 8, m, 10);
        const QByteArray clean = retrieve("clean");
        ASSERT_EQ(w.uploadstatus()->text(), "History Upload Complete !!!!");
        ASSERT_EQ(clean.count("\r\n"), 1 + 27 + 2);

        endLate = true;
        board->clearLog();
        const QByteArray csv = retrieve("late");
        EXPECT_TRUE(came);
        EXPECT_EQ(csv, clean);
        EXPECT_EQ(w.rcount()->text(), "27");
        EXPECT_EQ(w.uploadstatus()->text(), "History Upload Complete !!!!");
    }
    // What the board's hook reads and tells: the end marker is to be late;
    // it has come late.
    bool endLate = false, came = false;

    std::optional<CarrierSwitch> carrier;
    double wait = 0;
};

class LateEndMarker : public LateEndMarkerBase, public ::testing::WithParamInterface<LinkKind> {
protected:
    void SetUp() override
    {
        LateEndMarkerBase::SetUp();
        if (HasFatalFailure())
            return;
        useCarrier(GetParam());
    }
};

TEST_P(LateEndMarker, NeverLeavesAChunkShortWhileTheWindowSaysComplete)
{
    expectTheLateRunAsTheClean(2.45 * wait);
    ASSERT_FALSE(HasFatalFailure());
    // The first try, whose end marker came late, and a whole one.
    EXPECT_EQ(framesWithCommand(*board, 54).size(), 2u);
}

// The first try of a chunk gets five blocks and loses its end marker; by the
// next try the board's range has shrunk to four blocks, and every try gets
// them whole. The second try is taken; the file holds what the board holds.
TEST_P(LateEndMarker, AChunkThatShrankIsTakenOnItsNextWholeTry)
{
    logQuarters(45);
    const int m = testMonth();
    board->setOneAtATime(true);
    const auto next = board->rawByte;
    bool lost = false;
    board->rawByte = [next, &lost, this](boardsim::Board& b, std::uint8_t byte) {
        std::optional<QByteArray> r = next(b, byte);
        const bool end = r && r->size() > 5 && r->at(4) == 0 && r->at(5) == 0;
        if (end && !lost) {
            // Lost on the line; meanwhile the board drops its oldest records.
            lost = true;
            boardsim::historyOf(b).records[{54, 0}] = quarters(9, 45);
            return std::optional<QByteArray>();
        }
        if (r)
            b.inject({boardsim::Fault::Delay, -1, 0.3 * wait});
        return r;
    };
    w.load();
    w.uploadsel(4)->setChecked(true);
    dates(m, 8, m, 10);
    const QByteArray csv = retrieve("shrunk");
    EXPECT_TRUE(lost);
    EXPECT_EQ(w.uploadstatus()->text(), "History Upload Complete !!!!");
    EXPECT_EQ(w.rcount()->text(), "36");
    EXPECT_EQ(csv.count("\r\n"), 1 + 36 + 2) << csv.toStdString();
    EXPECT_EQ(framesWithCommand(*board, 54).size(), 2u);
}

// A kW request's end marker is lost; Cancel is pressed while the link waits
// for it to come late before the request goes again: the request is not
// made again and the run ends cancelled.
TEST_P(LateEndMarker, CancelWhileALateReplyIsWaitedForEndsTheRun)
{
    logQuarters(27);
    const int m = testMonth();
    const auto next = board->rawByte;
    double lostAt = -1;
    board->rawByte = [next, &lostAt, this](boardsim::Board& b, std::uint8_t byte) {
        std::optional<QByteArray> r = next(b, byte);
        if (r && r->size() > 5 && r->at(4) == 0 && r->at(5) == 0) {
            lostAt = programSeconds();
            return std::optional<QByteArray>();
        }
        if (r)
            b.inject({boardsim::Fault::Delay, -1, 0.3 * wait});
        return r;
    };
    // Pressed early in the wait for the late end marker (one to three reply
    // waits after the byte that asked for it): a machine slow to show the
    // press still has most of that wait.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (lostAt < 0 || programSeconds() < lostAt + 1.2 * wait)
            return;
        poll.stop();
        w.hucancel()->click();
    });
    poll.start(1);
    w.load();
    w.uploadsel(4)->setChecked(true);
    dates(m, 8, m, 10);
    Dialogs::queueFile(homeFile("Site/cancelled.txt"));
    w.huCommand1()->click();
    EXPECT_GE(lostAt, 0);
    EXPECT_EQ(w.uploadstatus()->text(), "History Upload Cancelled");
    EXPECT_EQ(framesWithCommand(*board, 54).size(), 1u);
}

// A kW request's end marker is lost. While the link holds the request's
// next try back for it, the window says what it waits for, and "Wait
// Cycles" counts on through the hold.
TEST_P(LateEndMarker, TheWindowSaysWhatItWaitsForWhileTheNextTryIsHeld)
{
    logQuarters(27);
    const int m = testMonth();
    const auto next = board->rawByte;
    bool lost = false;
    board->rawByte = [next, &lost, this](boardsim::Board& b, std::uint8_t byte) {
        std::optional<QByteArray> r = next(b, byte);
        if (!lost && r && r->size() > 5 && r->at(4) == 0 && r->at(5) == 0) {
            lost = true;
            return std::optional<QByteArray>();
        }
        if (r)
            b.inject({boardsim::Fault::Delay, -1, 0.3 * wait});
        return r;
    };
    auto* hutbtout = w.form()->findChild<QLabel*>("hutbtout");
    ASSERT_TRUE(hutbtout);
    QStringList shown;
    double cycles = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (!lost || framesWithCommand(*board, 54).size() != 1)
            return; // the hold is between the loss and the next try
        if (!shown.contains(w.uploadstatus()->text()))
            shown << w.uploadstatus()->text();
        cycles = std::max(cycles, hutbtout->text().toDouble());
    });
    poll.start(1);
    w.load();
    w.uploadsel(4)->setChecked(true);
    dates(m, 8, m, 10);
    const QByteArray csv = retrieve("held");
    poll.stop();
    EXPECT_TRUE(lost);
    EXPECT_TRUE(shown.contains("Waiting For A Late Reply From The Board Before The Next Request"))
        << shown.join(" | ").toStdString();
    // Past the block's own reply wait (all it showed before), into the hold.
    EXPECT_GT(cycles, 1.5 * wait);
    EXPECT_EQ(w.uploadstatus()->text(), "History Upload Complete !!!!");
    EXPECT_EQ(csv.count("\r\n"), 1 + 27 + 2);
}

INSTANTIATE_TEST_SUITE_P(Carriers, LateEndMarker, ::testing::Values(LinkKind::Serial, LinkKind::Tcp),
                         [](const ::testing::TestParamInfo<LinkKind>& i) {
                             return i.param == LinkKind::Serial ? std::string("Serial") : std::string("Tcp");
                         });

// An end marker that comes seconds after its next-block byte, later than
// any hold of the link, arrives inside the wait of the request's next try:
// an end marker names no request, so it could be taken as that try's whole
// answer. The try waits on for its own reply instead; the file is the clean
// run's.
class EndMarkerLateBy : public LateEndMarkerBase,
                        public ::testing::WithParamInterface<std::tuple<LinkKind, double>> {
protected:
    void SetUp() override
    {
        LateEndMarkerBase::SetUp();
        if (HasFatalFailure())
            return;
        useCarrier(std::get<0>(GetParam()));
    }
};

TEST_P(EndMarkerLateBy, NoRecordIsLostUnderComplete)
{
    expectTheLateRunAsTheClean(std::get<1>(GetParam()));
    ASSERT_FALSE(HasFatalFailure());
    // The first try, and the one whose wait the late end marker came in
    // (when a wait ends before it comes, a retry goes at once).
    EXPECT_GE(framesWithCommand(*board, 54).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Carriers, EndMarkerLateBy,
                         ::testing::Values(std::make_tuple(LinkKind::Serial, 14.0),
                                           std::make_tuple(LinkKind::Serial, 20.0),
                                           std::make_tuple(LinkKind::Serial, 35.0),
                                           std::make_tuple(LinkKind::Tcp, 14.0),
                                           std::make_tuple(LinkKind::Tcp, 20.0)),
                         [](const ::testing::TestParamInfo<std::tuple<LinkKind, double>>& i) {
                             return (std::get<0>(i.param) == LinkKind::Serial ? std::string("Serial")
                                                                              : std::string("Tcp")) +
                                    std::to_string(int(std::get<1>(i.param))) + "s";
                         });

TEST_F(HistuploadWindow, Screenshot)
{
    QWidget* f = w.form();
    f->show();
    pumpEvents(50);
    const QImage shot = f->grab().toImage();
    EXPECT_GT(shot.height(), 150);
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("histupload-window.png")));
}

} // namespace tvx::test
