// End to end over a loopback TCP port: what the user typed in a data-set
// window is kept until the user drops it. A Send whose question about the
// values the board did not answer is answered No stores nothing, says so,
// and the window's Exit asks whether to save the changes; a Send whose
// board file cannot be written shows the file's error and still sets the
// board, and Exit asks again. A board-file switch or a Hangup between the
// two changes what the close may store, never into another board's file.

#include "app/datasetwindow.h"
#include "app/openers.h"
#include "common/recordfile.h"
#include "setup/schedules/holiday.h"
#include "shell/toolbar.h"
#include "support/datasetroad.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

// A window, its caption, the command its Send writes and its read, the box
// the user types in, what is typed, and the board-file record that holds it
// once stored (with its text, when the window stores it as typed).
struct Win {
    const char* name;
    const char* caption;
    std::vector<int> sends;
    int read;
    const char* box;
    const char* typed;
    int record;
    const char* stored;
};

void PrintTo(const Win& w, std::ostream* os)
{
    *os << w.name;
}

const Win kWindows[] = {
    {"holiday", "Holiday Schedule", {24}, 25, "hsText1", "12", 1, "12"},
    {"setpoint", "Setpoint Setup", {26}, 27, "sotext2", "72.0", 451, nullptr},
    {"demand", "Load Shedding", {37}, 38, "lstext1", "120", 533, nullptr},
};

class Unstored : public DataSetRoad<Win> {
protected:
    void SetUp() override
    {
        DataSetRoad::SetUp();
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
    }

    // A new job's board file: the firmware and nothing else (every set
    // blank, as no save wrote it).
    void newJobFile(const QString& file = QStringLiteral("board1.KVL"))
    {
        QStringList records(1695);
        records[1278] = "18";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/" + file), 128, records, nullptr));
    }

    QString path(const QString& file = QStringLiteral("board1.KVL")) const { return homeFile("Plaza/" + file); }

    QByteArray bytes(const QString& file = QStringLiteral("board1.KVL")) const
    {
        QFile f(path(file));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void silentTo(int cmd)
    {
        boardsim::ReplyRule r;
        r.cmd = cmd;
        r.never = true;
        board->addRule(r);
    }

    void startWithJob()
    {
        start();
        connect();
        openJob();
    }

    // Edit, the value typed into the window's box, as a user does.
    void editAndType(const Win& w)
    {
        if (label(w) == "Edit") {
            saveall(w)->click();
            pumpEvents(5);
        }
        ASSERT_EQ(label(w), "Send To Controller") << w.name;
        auto* box = window(w).template control<QLineEdit>(QString::fromLatin1(w.box));
        ASSERT_NE(box, nullptr) << w.box;
        type(box, QString::fromLatin1(w.typed));
    }

    // Exit, with the answer queued for a question it may ask; the texts it
    // showed.
    QStringList exitAnswering(const Win& w, Answer a)
    {
        Dialogs::clear();
        Dialogs::queueAnswer(a);
        window(w).exitButton()->click();
        pumpEvents(5);
        return Dialogs::shownTexts();
    }

    static constexpr const char* kAsk = "Would You Like To Save Your Changes ?";
};

class Declined : public Unstored, public ::testing::WithParamInterface<std::tuple<Win, Answer>> {};

} // namespace

// The board does not answer the window's read; Edit, a value typed, Send:
// the question is answered No (by its button, or Enter on its default
// button). Nothing goes to the board nor into the board
// file, and the refusal says both; the edit stays open. Exit asks whether
// to save: Yes stores what was typed in the board file, No leaves the file
// as it was.
TEST_P(Declined, ExitAsksAndKeepsWhatWasTypedOnYes)
{
    const auto [w, answer] = GetParam();
    ASSERT_NO_FATAL_FAILURE(newJobFile());
    silentTo(w.read);
    ASSERT_NO_FATAL_FAILURE(startWithJob());
    const QByteArray before = bytes();
    inWindow(w, [&] {
        ASSERT_NO_FATAL_FAILURE(editAndType(w));
        Dialogs::clear();
        if (answer == Answer::Yes)
            Dialogs::queueEnter();
        else
            Dialogs::queueAnswer(Answer::No);
        saveall(w)->click();
        settle(60);
        const QStringList told = Dialogs::shownTexts();
        ASSERT_EQ(told.size(), 2) << told.join('|').toStdString();
        EXPECT_EQ(Dialogs::shown().front().answer, "No");
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Board 1 Could Not Be Read For %1: ").arg(w.caption)))
            << told[0].toStdString();
        EXPECT_TRUE(told[1].startsWith(QStringLiteral("%1 Was Not Sent To Board 1: ").arg(w.caption)))
            << told[1].toStdString();
        EXPECT_TRUE(told[1].endsWith(" Nothing Was Stored In The Board File: Your Changes Stay In This Window, And "
                                     "Exit Asks Whether To Save Them."))
            << told[1].toStdString();
        EXPECT_EQ(sent(w), 0);
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(label(w), "Send To Controller");

        const QStringList atExit = exitAnswering(w, answer);
        EXPECT_EQ(atExit, QStringList{kAsk}) << atExit.join('|').toStdString();
        EXPECT_FALSE(window(w).isLoaded());
    });
    EXPECT_EQ(sent(w), 0);
    if (answer == Answer::No) {
        EXPECT_EQ(bytes(), before);
        return;
    }
    const QString stored = boardFileRecord(path(), w.record);
    if (w.stored)
        EXPECT_EQ(stored, QString::fromLatin1(w.stored));
    else
        EXPECT_NE(stored.trimmed(), "") << w.name;
}

INSTANTIATE_TEST_SUITE_P(Windows, Declined,
                         ::testing::Combine(::testing::ValuesIn(kWindows), ::testing::Values(Answer::Yes, Answer::No)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Answer::Yes ? "_Yes" : "_No");
                         });

namespace {
class ReadOnly : public Unstored, public ::testing::WithParamInterface<std::tuple<Win, bool>> {};
} // namespace

// A handed-over board file the program may not write: Edit, a value typed,
// Send. The file's error is shown, the board gets the value (read first when
// its first read had not been answered), the window is back in view mode and
// the file is as it was. Exit asks whether to save: once the file may be
// written again, Yes stores what was typed.
TEST_P(ReadOnly, TheBoardIsSetAndExitAsks)
{
    const auto [w, readFirst] = GetParam();
    ASSERT_NO_FATAL_FAILURE(newJobFile());
    if (readFirst)
        silentTo(w.read);
    ASSERT_NO_FATAL_FAILURE(startWithJob());
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray before = bytes();
    inWindow(w, [&] {
        if (readFirst) {
            // The first read was not answered; the board answers the Send's.
            ASSERT_TRUE(waitFor(60, [&] { return !framesWithCommand(*board, w.read).isEmpty(); }));
            board->clearRules();
        } else {
            ASSERT_TRUE(waitFor(60, [&] {
                return !framesWithCommand(*board, w.read).isEmpty() && !form6().busy() && !form1().updone;
            }));
        }
        pumpEvents(5);
        ASSERT_NO_FATAL_FAILURE(editAndType(w));
        Dialogs::clear();
        saveall(w)->click();
        settle(60);
        const QStringList told = Dialogs::shownTexts();
        EXPECT_EQ(told, QStringList{"File Error 70   board1.KVL is read-only: permission denied"})
            << told.join('|').toStdString();
        EXPECT_EQ(sent(w), 1) << w.name;
        EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
        EXPECT_EQ(label(w), "Edit");
        EXPECT_EQ(bytes(), before);

        // Still read-only: Yes shows the error again and the window closes;
        // what was typed stays in the record array for the next save.
        QStringList atExit = exitAnswering(w, Answer::Yes);
        EXPECT_EQ(atExit, (QStringList{kAsk, "File Error 70   board1.KVL is read-only: permission denied"}))
            << atExit.join('|').toStdString();
        EXPECT_FALSE(window(w).isLoaded());
    });
    EXPECT_EQ(bytes(), before);
    // Opened again and Exit at once: nothing of the last opening is asked
    // about.
    inWindow(w, [&] {
        const QStringList atExit = exitAnswering(w, Answer::Yes);
        EXPECT_TRUE(atExit.filter(kAsk).isEmpty()) << atExit.join('|').toStdString();
    });
    // The file may be written again: Save Job writes what was typed.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner));
    Dialogs::clear();
    form1().mainWindow()->findChild<QAction*>("mnusav")->trigger();
    pumpEvents(5);
    const QString stored = boardFileRecord(path(), w.record);
    if (w.stored)
        EXPECT_EQ(stored, QString::fromLatin1(w.stored)) << Dialogs::shownTexts().join('|').toStdString();
    else
        EXPECT_NE(stored.trimmed(), "") << w.name;
}

INSTANTIATE_TEST_SUITE_P(Windows, ReadOnly, ::testing::Combine(::testing::ValuesIn(kWindows), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "_ReadFirst" : "_Read");
                         });

namespace {
enum class Then { Hangup, SwitchBoardFile };
class AfterNo : public Unstored, public ::testing::WithParamInterface<Then> {};
} // namespace

// Holiday Schedule answered No, then the link is hung up, or another board
// file is opened under the window: after a Hangup, Exit asks as offline and
// Yes stores the 12 in board1.KVL; after the switch the window holds
// board2.KVL's holidays, and Exit asks nothing and writes no file.
TEST_P(AfterNo, HangupOrSwitchAfterTheAnswerNo)
{
    const Then then = GetParam();
    const Win w = kWindows[0];
    ASSERT_NO_FATAL_FAILURE(newJobFile());
    ASSERT_NO_FATAL_FAILURE(newJobFile("board2.KVL"));
    silentTo(w.read);
    ASSERT_NO_FATAL_FAILURE(startWithJob());
    const QByteArray before1 = bytes();
    const QByteArray before2 = bytes("board2.KVL");
    inWindow(w, [&] {
        ASSERT_NO_FATAL_FAILURE(editAndType(w));
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::No);
        saveall(w)->click();
        settle(60);
        ASSERT_EQ(sent(w), 0);
        if (then == Then::Hangup) {
            form1().mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
            pumpEvents(5);
            ASSERT_NE(form1().online, 1);
        } else {
            form1().getpath();
            form1().jobfile()->setListIndex(1);
            toolbar::jobfile_Click();
            ASSERT_TRUE(settle(60));
            ASSERT_EQ(form1().panel(4), "board2.KVL");
        }
        const QStringList atExit = exitAnswering(w, Answer::Yes);
        if (then == Then::Hangup)
            EXPECT_EQ(atExit.filter(kAsk).size(), 1) << atExit.join('|').toStdString();
        else
            EXPECT_TRUE(atExit.filter(kAsk).isEmpty()) << atExit.join('|').toStdString();
    });
    EXPECT_EQ(bytes("board2.KVL"), before2);
    if (then == Then::Hangup)
        EXPECT_EQ(boardFileRecord(path(), 1), "12");
    else
        EXPECT_EQ(bytes(), before1);
}

INSTANTIATE_TEST_SUITE_P(Roads, AfterNo, ::testing::Values(Then::Hangup, Then::SwitchBoardFile),
                         [](const auto& info) {
                             return std::string(info.param == Then::Hangup ? "Hangup" : "SwitchBoardFile");
                         });

namespace {
class ExitDuringRefresh : public Unstored, public ::testing::WithParamInterface<std::tuple<Win, Answer>> {};
} // namespace

// After a Send that stored nothing (the board file is read-only), Exit is
// pressed while the refresh's read of the window waits for its reply (the
// button shows "&Updating"): the close is carried out once that exchange
// has ended and asks "Would You Like To Save Your Changes ?" once. Yes
// shows the file's error once, No nothing more; the window closes.
TEST_P(ExitDuringRefresh, OneExitAsksOnce)
{
    const auto [w, answer] = GetParam();
    ASSERT_NO_FATAL_FAILURE(newJobFile());
    ASSERT_NO_FATAL_FAILURE(startWithJob());
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup));
    const QByteArray before = bytes();
    inWindow(w, [&] {
        ASSERT_TRUE(waitFor(60, [&] {
            return !framesWithCommand(*board, w.read).isEmpty() && !form6().busy() && !form1().updone;
        }));
        pumpEvents(5);
        ASSERT_NO_FATAL_FAILURE(editAndType(w));
        saveall(w)->click();
        settle(60);
        ASSERT_EQ(label(w), "Edit");
        ASSERT_EQ(sent(w), 1);
        // The refresh's pass, run here rather than by its timer.
        form1().Timer1()->stop();
        ASSERT_TRUE(waitFor(60, [] { return !form6().busy() && !form1().updone; }));
        Dialogs::clear();
        Dialogs::queueAnswer(answer);
        Dialogs::queueAnswer(answer);
        const QString read = QString::asprintf("<- 05 01 %02X", w.read);
        bool pressed = false;
        QString during;
        board->logSink = [&](const QString& line) {
            if (pressed || !line.startsWith(read))
                return;
            pressed = true;
            QTimer::singleShot(0, [&] {
                during = window(w).exitButton()->text();
                window(w).exitButton()->click();
            });
        };
        form1().autoupdate();
        settle(60);
        board->logSink = nullptr;
        ASSERT_TRUE(pressed);
        EXPECT_EQ(during, "&Updating");
        const QStringList atExit = Dialogs::shownTexts();
        if (answer == Answer::Yes)
            EXPECT_EQ(atExit, (QStringList{kAsk, "File Error 70   board1.KVL is read-only: permission denied"}))
                << atExit.join('|').toStdString();
        else
            EXPECT_EQ(atExit, QStringList{kAsk}) << atExit.join('|').toStdString();
        EXPECT_FALSE(window(w).isLoaded());
    });
    EXPECT_EQ(bytes(), before);
}

INSTANTIATE_TEST_SUITE_P(Windows, ExitDuringRefresh,
                         ::testing::Combine(::testing::ValuesIn(kWindows), ::testing::Values(Answer::Yes, Answer::No)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Answer::Yes ? "_Yes" : "_No");
                         });
