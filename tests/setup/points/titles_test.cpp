// The point titles: defaults and box rules, the eight title blocks on the
// board (commands 86 and 87), the firmware gates, and the window's own life
// cycle.

#include "support/setupfixture.h"

#include "app/refresh.h"
#include "app/titles.h"
#include "common/cp1252.h"
#include "setup/points/assignpoint.h"
#include "setup/schedules/holiday.h"
#include "support/carrierswitch.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

// A title as its board field holds it: 25 bytes, blank-padded.
QByteArray field(const QString& title)
{
    return toCp1252(title).leftJustified(25, ' ', true);
}

// The data of a block frame: block number, then characters 1-74.
QByteArray blockData(int block, const QString& a, const QString& b, const QString& c)
{
    return QByteArray(1, char(block)) + (field(a) + field(b) + field(c)).left(74);
}

class TitlesWindow : public SetupTest {
protected:
    AssignPoint& a = assignpoint();
    void SetUp() override
    {
        SetupTest::SetUp();
        // The titles these tests put in the boxes are the user's: a send
        // writes them without reading the board first.
        for (int i = 1; i <= 24; ++i)
            titles::typed(i);
    }

    static QString& title(int i) { return titles::title(i); }
    // The three titles of a block as the board holds them (each field cut
    // to the 24 characters a box keeps).
    QStringList boardTitles(int block) const
    {
        const QByteArray b = boardsim::blockBytes(*board, block);
        return {fromCp1252(b.mid(0, 24)), fromCp1252(b.mid(25, 24)), fromCp1252(b.mid(50, 24))};
    }
    void setAllDefaults()
    {
        for (int i = 1; i <= 24; ++i)
            title(i) = titles::defaultTitle(i);
    }
    // Makes the board's command answer nothing (or refuse) for one block.
    void failBlock(int cmd, int block, bool refuse)
    {
        const boardsim::Handler h = *board->commands().find(cmd);
        board->commands().add(
            cmd,
            [h, block, refuse](boardsim::Board& b, const boardsim::Request& r) -> std::optional<QByteArray> {
                if (!r.data.isEmpty() && r.data[0] == char(block))
                    return refuse ? std::optional<QByteArray>(boardsim::Board::nak()) : std::nullopt;
                return h(b, r);
            });
    }
};

} // namespace

TEST_F(TitlesWindow, WindowLayoutAndLoad)
{
    a.load();
    EXPECT_EQ(a.form()->windowTitle(), "Input / Output Titles");
    QStringList frames;
    for (QGroupBox* g : a.form()->findChildren<QGroupBox*>()) {
        frames << g->title();
        EXPECT_FALSE(g->isEnabled());
    }
    EXPECT_EQ(frames,
              (QStringList{"Digital Outputs", "Temperature Inputs", "Digital Inputs", "Analog Outputs"}));
    for (int i = 1; i <= 24; ++i) {
        QLineEdit* b = a.box(i);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->objectName(), AssignPoint::boxName(i));
        EXPECT_EQ(b->maxLength(), 24);
    }
    EXPECT_EQ(AssignPoint::boxName(9), "inpt1");
    EXPECT_EQ(AssignPoint::boxName(24), "aopt4");
    EXPECT_EQ(a.saveall()->text(), "Edit");
    EXPECT_EQ(a.saveall()->toolTip(), "Save Data To The Board File");
    EXPECT_EQ(a.exitButton()->objectName(), "exitall");
    EXPECT_EQ(a.exitButton()->text(), "&Exit");
    EXPECT_EQ(a.exitButton()->toolTip(), "Exit ");
    EXPECT_EQ(a.form()->findChild<QPushButton*>("hsupdate"), nullptr);
    EXPECT_TRUE(a.form()->findChildren<QListWidget*>().isEmpty()); // no hidden list
    EXPECT_FALSE(a.box(1)->isReadOnly());                          // a job is open
}

TEST_F(TitlesWindow, OpeningFillsEmptyTitlesWithTheirDefaults)
{
    // A new board file: every title record empty.
    EXPECT_EQ(titles::digiout(3), "");
    title(12) = "   ";
    title(2) = QString("Thirty characters long title!!").left(30);
    a.load();
    EXPECT_EQ(titles::digiout(3), "     Output 3");
    EXPECT_EQ(titles::digiout(1), "     Output 1");
    EXPECT_EQ(titles::alog(1), "     Input 1");
    EXPECT_EQ(titles::alog(8), "     Input 8");
    EXPECT_EQ(titles::dilog(1), "Digital Input 1");
    EXPECT_EQ(titles::aolog(4), "Analog Output 4");
    EXPECT_EQ(titles::alog(4), "   "); // blanks are a title
    EXPECT_EQ(titles::digiout(2), "Thirty characters long t");
    EXPECT_EQ(a.box(2)->text(), "Thirty characters long t");
    EXPECT_EQ(titles::inputList().size(), 9);
    EXPECT_EQ(titles::inputList().last(), "Zero");

    // The board file takes them as they are now.
    ASSERT_TRUE(form1().dbsave());
    EXPECT_EQ(fileRecord(615), "     Output 1");
    EXPECT_EQ(fileRecord(616), "Thirty characters long t");
    EXPECT_EQ(fileRecord(931), "Analog Output 4");
}

TEST_F(TitlesWindow, WithoutAJobOutputAndInputBoxesAreReadOnly)
{
    form1().sysmode = 0;
    a.load();
    for (int i = 1; i <= 16; ++i)
        EXPECT_TRUE(a.box(i)->isReadOnly()) << i;
    for (int i = 17; i <= 24; ++i)
        EXPECT_FALSE(a.box(i)->isReadOnly()) << i;
}

TEST_F(TitlesWindow, ABoxChangeIsTheTitleAtOnceAndLabelsOtherWindows)
{
    a.load();
    a.box(5)->setText("Exhaust Fan");
    EXPECT_EQ(titles::digiout(5), "Exhaust Fan");
    a.box(5)->setText(QString(30, 'x'));
    EXPECT_EQ(titles::digiout(5), QString(24, 'x'));
    a.box(5)->setText("Exhaust Fan");
    holiday().load();
    EXPECT_EQ(holiday().hsCheck(5)->text(), "Exhaust Fan");
}

TEST_F(TitlesWindow, SendingTheDefaultsSendsEightBlocks)
{
    board->clearLog();
    a.sendpa();
    EXPECT_FALSE(failed());
    EXPECT_EQ(framesOf(7).size(), 1); // the firmware version first
    const QList<QByteArray> frames = framesOf(86);
    ASSERT_EQ(frames.size(), 8);
    for (int block = 1; block <= 8; ++block) {
        SCOPED_TRACE(block);
        const QByteArray& f = frames[block - 1];
        EXPECT_EQ(f.size(), 81);
        EXPECT_EQ(f[4], char(block));
        EXPECT_EQ(f, wire(1, 86,
                          blockData(block, titles::defaultTitle(3 * block - 2),
                                    titles::defaultTitle(3 * block - 1), titles::defaultTitle(3 * block))));
    }
    EXPECT_EQ(frames[0].mid(5, 25), QByteArray("     Output 1            "));
    EXPECT_EQ(boardTitles(6), (QStringList{"     Input 8            ", "Digital Input 1         ",
                                           "Digital Input 2         "}));
}

TEST_F(TitlesWindow, BlocksCarryTheirTitlesAndReadBack)
{
    setAllDefaults();
    title(4) = "Pump No. 4";                         // block 2, field 1
    title(9) = "Outside Air Temperature!";           // 24 characters: block 3, field 3
    title(16) = "Return";                            // block 6, field 1
    title(18) = QString::fromUtf8("Caf\u00e9 Door"); // a Windows-1252 character
    a.load();
    board->clearLog();
    a.sendpa();
    const QList<QByteArray> frames = framesOf(86);
    ASSERT_EQ(frames.size(), 8);
    EXPECT_EQ(frames[1].mid(5, 10), QByteArray("Pump No. 4"));
    EXPECT_EQ(frames[1].mid(15, 15), QByteArray(15, ' '));
    EXPECT_EQ(frames[2].mid(55, 24), QByteArray("Outside Air Temperature!"));
    EXPECT_EQ(frames[5].mid(5, 25), field("Return"));
    EXPECT_EQ(static_cast<std::uint8_t>(frames[5][58]), 0xE9); // field 3 of block 6

    // The board's copy comes back with the blanks that padded it.
    for (int i = 1; i <= 24; ++i)
        title(i) = "old";
    a.padisplay();
    board->clearLog();
    a.readpa();
    EXPECT_FALSE(failed());
    const QList<QByteArray> reads = framesOf(87);
    ASSERT_EQ(reads.size(), 8);
    EXPECT_EQ(reads[0], bytesOf({0x05, 0x01, 0x57, 0x01, 0x01, 0x62, 0x03}));
    for (const QByteArray& r : board->replies().mid(1))
        EXPECT_EQ(r.size(), 81);
    EXPECT_EQ(titles::digiout(4), "Pump No. 4" + QString(14, ' '));
    EXPECT_EQ(titles::alog(1), "Outside Air Temperature!");
    EXPECT_EQ(titles::alog(8), "Return" + QString(18, ' '));
    EXPECT_EQ(titles::dilog(2), QString::fromUtf8("Caf\u00e9 Door") + QString(15, ' '));
    EXPECT_EQ(titles::digiout(7), "     Output 7" + QString(11, ' '));
    EXPECT_EQ(a.box(4)->text(), titles::digiout(4));
}

TEST_F(TitlesWindow, FirmwareAndBoardTypeGates)
{
    struct Case {
        const char* what;
        int firmware;
        int btype;
        int versionChecks;
        int blocks;
        const char* status; // nullptr: not written
    } cases[] = {
        {"firmware 16", 16, 1, 1, 0, "Upgrade Firmware "},
        {"firmware 17", 17, 1, 1, 8, nullptr},
        {"zone box", 18, 2, 0, 0, nullptr},
        {"heat-pump box", 18, 3, 0, 0, nullptr},
    };
    a.load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool send : {true, false}) {
            board->setFirmware(c.firmware);
            form1().btype = static_cast<std::uint8_t>(c.btype);
            form1().setCombox("before");
            board->clearLog();
            if (send)
                a.sendpa();
            else
                a.readpa();
            EXPECT_EQ(framesOf(7).size(), c.versionChecks);
            EXPECT_EQ(framesOf(send ? 86 : 87).size(), c.blocks);
            EXPECT_EQ(board->requests().size(), c.versionChecks + c.blocks);
            if (c.status)
                EXPECT_EQ(form1().combox(), c.status);
            else
                EXPECT_NE(form1().combox(), "Upgrade Firmware ");
        }
    }
}

TEST_F(TitlesWindow, UnansweredBlockKeepsItsThreeTitles)
{
    setAllDefaults();
    a.load();
    a.sendpa();
    for (int i = 1; i <= 24; ++i)
        title(i) = "kept";
    a.padisplay();
    failBlock(87, 5, false);
    form1().commfailflg = false;
    a.readpa();
    EXPECT_EQ(titles::alog(5), "kept");
    EXPECT_EQ(titles::alog(6), "kept");
    EXPECT_EQ(titles::alog(7), "kept");
    EXPECT_EQ(titles::alog(4), "     Input 4" + QString(12, ' '));
    EXPECT_EQ(titles::alog(8), "     Input 8" + QString(12, ' '));
    EXPECT_EQ(titles::aolog(4), "Analog Output 4" + QString(9, ' '));
    EXPECT_EQ(framesOf(87).size(), 8);
    // Block 8 was answered last, yet the read counts as failed.
    EXPECT_TRUE(failed());
    EXPECT_TRUE(form1().commfailflg);
}

TEST_F(TitlesWindow, AFailedBlockFailsTheWholeSend)
{
    // The titles are this board's: what the Send writes was answered.
    a.readpa();
    for (bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "unanswered");
        board->clearLog();
        failBlock(86, 3, refuse);
        form1().commfailflg = false;
        a.sendpa();
        EXPECT_EQ(framesOf(86).size(), 8); // every block still goes out
        EXPECT_EQ(board->replies().last(), bytesOf({0x06}));
        EXPECT_TRUE(failed());
        EXPECT_TRUE(form1().commfailflg);
        board->commands().remove(86);
        boardsim::addBlockCommands(*board);
    }

    // Send-all repeats the whole send within the retry count and reports.
    failBlock(86, 3, true);
    form1().globals.tryagain = 1;
    board->clearLog();
    form1().savetoboard();
    EXPECT_EQ(framesOf(86).size(), 16);
    EXPECT_EQ(form1().panel(2), "Data Transfer Failure !!");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Data Transfer Failed Please Try Again!"});
}

TEST_F(TitlesWindow, EditPressesStoreAndSend)
{
    a.form()->show();
    a.saveall()->click();
    EXPECT_EQ(a.saveall()->text(), "Send To Controller");
    EXPECT_FALSE(form1().udstop);
    for (QGroupBox* g : a.form()->findChildren<QGroupBox*>())
        EXPECT_TRUE(g->isEnabled());
    a.box(1)->setText("Supply Fan");
    board->clearLog();
    a.saveall()->click();
    EXPECT_EQ(fileRecord(615), "Supply Fan");
    EXPECT_EQ(fileRecord(924), "Digital Input 1");
    EXPECT_EQ(framesOf(86).size(), 8);
    EXPECT_EQ(boardTitles(1)[0], "Supply Fan" + QString(14, ' '));
    EXPECT_EQ(a.saveall()->text(), "Edit");
    EXPECT_FALSE(a.editflg);
    for (QGroupBox* g : a.form()->findChildren<QGroupBox*>())
        EXPECT_FALSE(g->isEnabled());
    EXPECT_TRUE(form1().udstop);
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");

    // Offline the press only writes the board file.
    form1().online = 0;
    a.saveall()->click();
    a.box(2)->setText("Return Fan");
    board->clearLog();
    a.saveall()->click();
    EXPECT_EQ(fileRecord(616), "Return Fan");
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    // Online again, but the board file cannot be written (a full disk):
    // the file's error is shown and the board gets the titles all the same;
    // they stay in the program for the next save.
    form1().online = 1;
    a.saveall()->click();
    a.box(3)->setText("Exhaust Fan");
    setWriteFailureHook([](qint64) { return false; });
    a.saveall()->click();
    setWriteFailureHook(nullptr);
    EXPECT_EQ(Dialogs::shownTexts().value(0), "Disk Full");
    EXPECT_EQ(boardTitles(1)[2], "Exhaust Fan" + QString(13, ' '));
    EXPECT_FALSE(a.editflg);
    EXPECT_EQ(a.saveall()->text(), "Edit");
    EXPECT_NE(fileRecord(617), "Exhaust Fan");
}

TEST_F(TitlesWindow, CloseNeverAsksAndWaitsForTheRefresh)
{
    form1().online = 0;
    a.form()->show();
    a.saveall()->click();
    a.box(3)->setText("Unsaved");
    form1().updone = true;
    EXPECT_FALSE(a.unload(UnloadMode::User));
    EXPECT_TRUE(form1().udstop);
    form1().udstop = false;
    form1().updone = false;
    a.exitButton()->click();
    EXPECT_FALSE(a.isLoaded());
    EXPECT_TRUE(form1().udstop);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(titles::digiout(3), "Unsaved"); // kept in the variable
    EXPECT_EQ(fileRecord(617), "");
}

TEST_F(TitlesWindow, RefreshReadsTheTitlesOfTheShownWindow)
{
    setAllDefaults();
    a.form()->show();
    a.box(1)->setText("Boiler");
    a.sendpa();
    a.box(1)->setText("Changed here");
    QStringList seen;
    board->logSink = [&](const QString& line) {
        if (line.startsWith("<- 05 01 57 01 01"))
            seen << a.exitButton()->text();
    };
    form1().autoupdate();
    board->logSink = nullptr;
    EXPECT_EQ(seen, QStringList{"&Updating"});
    EXPECT_EQ(titles::digiout(1), "Boiler" + QString(18, ' '));
    EXPECT_EQ(a.exitButton()->text(), "&Exit");
    EXPECT_EQ(refresh::backColor(a.exitButton()), 65280);
}

// Edit pressed and a title typed while the refresh's read of the first
// title block waits for its reply: no block the read takes shows over the
// edit (the later ones are not asked for), and Send writes what was typed.
TEST_F(TitlesWindow, WhatIsTypedWhileTheTitlesAreReadIsSent)
{
    setAllDefaults();
    a.form()->show();
    a.box(1)->setText("Boiler");
    a.sendpa();
    a.box(1)->setText("Boiler");
    board->addRule({87, {}, 1.0});
    board->clearLog();
    bool typed = false;
    auto* poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        if (framesOf(87).isEmpty() || !form6().busy())
            return;
        poll->stop();
        poll->deleteLater();
        a.saveall()->click(); // Edit
        a.box(1)->selectAll();
        QTest::keyClicks(a.box(1), "Supply Fan");
        typed = true;
    });
    poll->start();
    form1().autoupdate();
    ASSERT_TRUE(typed);
    EXPECT_EQ(a.box(1)->text(), "Supply Fan");
    EXPECT_EQ(titles::digiout(1), "Supply Fan");
    EXPECT_EQ(framesOf(87).size(), 1);
    board->clearRules();
    board->clearLog();
    a.saveall()->click(); // Send To Controller
    EXPECT_EQ(framesOf(86).size(), 8);
    EXPECT_EQ(boardTitles(1)[0], "Supply Fan" + QString(14, ' '));
    EXPECT_EQ(fileRecord(615), "Supply Fan");
}

// A board that answers every title read late and loses one frame: on every
// carrier each block's boxes keep what they held or show that block's own
// titles, never the block's before; a Send then writes no block's titles
// over another.
TEST_F(TitlesWindow, ALostFrameOnALateBoardShiftsNoTitles)
{
    // A 4 s reply wait lasts 200 ms: a late reply comes well within the
    // wait for it on a busy machine.
    setTimeScale(0.05);
    for (int i = 1; i <= 24; ++i)
        title(i) = QStringLiteral("Board title %1").arg(i);
    a.load();
    a.sendpa();
    ASSERT_FALSE(failed());
    struct Case {
        const char* what;
        LinkKind kind;
        double late;
    } cases[] = {
        {"serial", LinkKind::Serial, 2.5},
        {"raw TCP", LinkKind::Tcp, 5.0},
        {"gateway", LinkKind::Gateway, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CarrierSwitch carrier(*board);
        ASSERT_TRUE(carrier.use(c.kind));
        for (int i = 1; i <= 24; ++i)
            title(i) = "kept";
        a.padisplay();
        board->addRule({87, {}, c.late});
        board->addRule({87, bytesOf({3}), 0, false, false, 1});
        a.readpa();
        for (int i = 1; i <= 24; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(a.box(i)->text() == "kept" || a.box(i)->text().trimmed() == QStringLiteral("Board title %1").arg(i))
                << a.box(i)->text().toStdString();
        }
        board->clearRules();
        board->clearLog();
        a.sendpa();
        const QList<QByteArray> frames = framesOf(86);
        ASSERT_EQ(frames.size(), 8);
        for (int block = 1; block <= 8; ++block)
            for (int field = 0; field < 3; ++field) {
                const int i = 3 * block - 2 + field;
                const QString sent = fromCp1252(frames[block - 1].mid(5 + 25 * field, 24)).trimmed();
                EXPECT_TRUE(sent == "kept" || sent == QStringLiteral("Board title %1").arg(i)) << i << ": " << sent.toStdString();
            }
        // The board's titles back for the next carrier.
        for (int i = 1; i <= 24; ++i)
            title(i) = QStringLiteral("Board title %1").arg(i);
        a.padisplay();
        a.sendpa();
    }
}
