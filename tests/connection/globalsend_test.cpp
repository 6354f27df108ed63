// Global I/0 Setup's "Send To Controller" on line: the press goes through
// send-all as every data-set window's does, with the job's tries (record
// 1159), its texts and its failure box.

#include "support/setupfixture.h"

#include "boardsim/commands_comm.h"
#include "common/dialogs.h"
#include "connection/globalcomm.h"
#include "link/form6.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

class GlobalSend : public SetupTest {
protected:
    void prepareRecords(QStringList& records) override
    {
        records[1159 - 1] = "5"; // the job's retry count
    }
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addCommCommands(*board);
        setFirmware(18);
    }
    // The board refuses the first `refusals` writes of command 80 (a write
    // it refuses stores nothing); -1: it never answers one.
    void boardRefuses80(int refusals)
    {
        const boardsim::Handler* h = board->commands().find(80);
        ASSERT_TRUE(h);
        board->commands().add(80, [write = *h, left = refusals](boardsim::Board& b,
                                                              const boardsim::Request& r) mutable
                                      -> std::optional<QByteArray> {
            if (left < 0)
                return std::nullopt;
            if (left > 0) {
                --left;
                return QByteArray(1, char(0x15));
            }
            return write(b, r);
        });
    }
};

} // namespace

TEST_F(GlobalSend, TheSendIsTriedAgainAndTellsTheOutcomeOfSendAll)
{
    EXPECT_EQ(form1().globals.tryagain, 5);
    struct Case {
        const char* what;
        int refusals;
        int writes; // frames of command 80
        const char* panel;
        QStringList boxes;
        QByteArray stored;
    };
    const Case cases[] = {
        {"refused twice", 2, 3, "Data Transfer Successful!!", {}, bytesOf({1, 0, 6})},
        {"never answers", -1, 6, "Data Transfer Failure !!", {"Data Transfer Failed Please Try Again!"},
         bytesOf({0, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->writeMemory(boardsim::kGlobalCommMemory, bytesOf({0, 0, 0}));
        boardRefuses80(c.refusals);
        Globalcomm& g = globalcomm();
        g.saveall()->click(); // Edit
        g.genb()->setChecked(true);
        g.bcount()->setText("6");
        board->clearLog();
        Dialogs::clear();
        g.saveall()->click(); // Send To Controller
        EXPECT_EQ(framesOf(80).size(), c.writes);
        EXPECT_EQ(form1().panel(2), QString::fromLatin1(c.panel));
        EXPECT_EQ(Dialogs::shownTexts(), c.boxes);
        EXPECT_EQ(board->readMemory(boardsim::kGlobalCommMemory, 3), c.stored);
        EXPECT_EQ(fileRecord(1262), "1");
        EXPECT_EQ(fileRecord(1264), "6");
        EXPECT_EQ(g.saveall()->text(), "Edit");
        EXPECT_TRUE(g.saveall()->isEnabled());
        EXPECT_FALSE(g.editMode());
        EXPECT_TRUE(form1().udstop);
        g.unload(UnloadMode::Code);
    }
}

// Send pressed while a long operation holds the line: the window shows its
// sending state, Exit only hides it, and once the line is free send-all
// sends it, tells the outcome and the window closes.
TEST_F(GlobalSend, ASendThatWaitsForTheLineStillSendsTheClosedWindow)
{
    board->writeMemory(boardsim::kGlobalCommMemory, bytesOf({0, 0, 0}));
    Globalcomm& g = globalcomm();
    g.show();
    g.saveall()->click(); // Edit
    g.bcount()->setText("7");
    board->clearLog();
    Dialogs::clear();
    {
        Form6::Hold hold(form6());
        g.saveall()->click(); // Send To Controller: waits for the line
        EXPECT_TRUE(g.sending());
        EXPECT_FALSE(g.saveall()->isEnabled());
        EXPECT_EQ(form1().panel(2), Form1::kSendWaits);
        g.exitButton()->click();
        EXPECT_TRUE(g.isLoaded());
        EXPECT_FALSE(g.isVisible());
        EXPECT_TRUE(framesOf(80).isEmpty());
    }
    for (int i = 0; i < 20 && g.isLoaded(); ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(framesOf(80).size(), 1);
    EXPECT_EQ(board->readMemory(boardsim::kGlobalCommMemory, 3), bytesOf({0, 0, 7}));
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_FALSE(g.isLoaded());
    EXPECT_FALSE(g.sending());
}

// Edit, the board count 4 -> 7 and Send, all while the refresh's read of
// the data set waits for its reply: the reply shows nothing over the edit,
// and send-all sends what was typed, to the board as to the board file.
TEST_F(GlobalSend, WhatIsTypedWhileTheReadWaitsIsSent)
{
    board->writeMemory(boardsim::kGlobalCommMemory, bytesOf({1, 33, 4}));
    Globalcomm& g = globalcomm();
    g.show();
    form1().autoupdate();
    ASSERT_EQ(g.bcount()->text(), "4");
    board->addRule({81, {}, 1.0});
    board->clearLog();
    Dialogs::clear();
    bool pressed = false;
    auto* poll = new QTimer;
    poll->setInterval(1);
    QObject::connect(poll, &QTimer::timeout, [&, poll] {
        if (framesOf(81).isEmpty() || !form6().busy())
            return;
        poll->stop();
        poll->deleteLater();
        g.saveall()->click(); // Edit
        g.bcount()->selectAll();
        QTest::keyClicks(g.bcount(), "7");
        g.saveall()->click(); // Send To Controller: waits for the link
        EXPECT_EQ(form1().panel(2), Form1::kSendWaits);
        pressed = true;
    });
    poll->start();
    form1().autoupdate();
    ASSERT_TRUE(pressed);
    for (int i = 0; i < 20 && g.sending(); ++i)
        QCoreApplication::processEvents();
    ASSERT_FALSE(g.sending());
    const QList<QByteArray> sent = framesOf(80);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].mid(4, 3).toHex(' '), bytesOf({1, 33, 7}).toHex(' '));
    EXPECT_EQ(board->readMemory(boardsim::kGlobalCommMemory, 3), bytesOf({1, 33, 7}));
    EXPECT_EQ(fileRecord(1264), "7");
    EXPECT_EQ(g.bcount()->text(), "7");
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    g.unload(UnloadMode::Code);
}
