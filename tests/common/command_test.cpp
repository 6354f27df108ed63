// The command queue keeps the moment of a press: a waiting command whose
// board (a moment part), window or top modal window changed is dropped and
// the user told once; the same press twice while it waits is one.

#include "common/command.h"
#include "common/dialogs.h"
#include "support/testsupport.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace tvx;

namespace {

class CommandQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        Dialogs::setScripted(true);
        Dialogs::clear();
        command::setLineInUse([this] { return lineInUse; });
        command::setMomentPart("test:board", [this] { return board; }, "The Board Changed");
        command::setMomentPart("test:link", [this] { return link; }, "The Link Changed");
    }
    void TearDown() override
    {
        lineInUse = false;
        test::settle(5);
        command::setMomentPart("test:board", {}, {});
        command::setMomentPart("test:link", {}, {});
        command::setLineInUse({});
        Dialogs::clear();
    }
    // The line comes free and the waiting commands get their turn.
    void lineFree()
    {
        lineInUse = false;
        command::kick();
        ASSERT_TRUE(test::settle(5));
    }

    bool lineInUse = true;
    QString board = "board1.KVL";
    QString link = "connection 1";
};

TEST_F(CommandQueue, AWaitingCommandRunsOnlyForTheMomentOfItsPress)
{
    struct Case {
        const char* name;
        QString boardAtTheTurn;
        bool runs;
    };
    const Case cases[] = {
        {"nothing changed", "board1.KVL", true},
        {"the board changed", "board2.KVL", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lineInUse = true;
        board = "board1.KVL";
        int ran = 0, dropped = 0;
        command::run([&] { ++ran; }, {}, {"Reset", "reset", {}});
        // Pressed again while it waits: one command.
        command::run([&] { ++ran; }, {}, {"Reset", "reset", {}});
        // A send that tells the user itself: dropped without a word here.
        command::run([&] { ++ran; }, [&] { ++dropped; });
        EXPECT_EQ(ran, 0);
        board = c.boardAtTheTurn;
        lineFree();
        EXPECT_EQ(ran, c.runs ? 2 : 0);
        EXPECT_EQ(dropped, c.runs ? 0 : 1);
        EXPECT_EQ(Dialogs::shownTexts(), c.runs ? QStringList{}
                                                : QStringList{command::notCarriedOutText("Reset", "The Board Changed")});
        Dialogs::clear();
    }
}

TEST_F(CommandQueue, AWindowClosedOrCoveredDropsWhatWasPressedInIt)
{
    QWidget main;
    main.show();
    auto* press = new QPushButton("Update Flash", &main);
    bool ran = false, restored = false;
    command::run([&] { ran = true; }, [&] { restored = true; }, {"Update Flash", {}, press});
    main.hide();
    lineFree();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(restored); // its own clean-up runs, and the user is told
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{command::notCarriedOutText("Update Flash", command::kWindowClosed)});
    Dialogs::clear();

    // A modal window opened over the window of the press.
    main.show();
    lineInUse = true;
    command::run([&] { ran = true; }, {}, {"Setpoint Setup", "menu", {}});
    QWidget modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    lineFree();
    EXPECT_FALSE(ran);
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{command::notCarriedOutText("Setpoint Setup", command::kWindowOver)});
    // Pressed in the modal window itself, twice while it waits: it runs
    // there, once.
    Dialogs::clear();
    lineInUse = true;
    int sends = 0;
    command::run([&] { ++sends; }, {}, {"Send", {}, &modal});
    command::run([&] { ++sends; }, {}, {"Send", {}, &modal});
    lineFree();
    EXPECT_EQ(sends, 1);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// A press that names the parts of the moment it needs is dropped only when
// one of those has changed; a press that names none needs every part, one
// that names kNoPart none.
TEST_F(CommandQueue, APressIsDroppedOnlyForWhatItNeeds)
{
    struct Case {
        const char* name;
        std::vector<std::string> needs;
        bool boardChanges, linkChanges;
        QString why; // empty: it runs
    };
    const Case cases[] = {
        {"needs the board, the link changed", {"test:board"}, false, true, {}},
        {"needs the board, the board changed", {"test:board"}, true, true, "The Board Changed"},
        {"needs every part, the link changed", {}, false, true, "The Link Changed"},
        {"needs none, the board and the link changed", {command::kNoPart}, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lineInUse = true;
        board = "board1.KVL";
        link = "connection 1";
        bool ran = false;
        command::run([&] { ran = true; }, {}, {"Board File board2.KVL", {}, {}, c.needs});
        if (c.boardChanges)
            board = "board3.KVL";
        if (c.linkChanges)
            link = "connection 2";
        lineFree();
        EXPECT_EQ(ran, c.why.isEmpty());
        EXPECT_EQ(Dialogs::shownTexts(), c.why.isEmpty() ? QStringList{}
                                                         : QStringList{command::notCarriedOutText(
                                                               "Board File board2.KVL", c.why)});
        Dialogs::clear();
    }
}

// Commands dropped at one turn for different reasons: one box, a line each.
TEST_F(CommandQueue, CommandsDroppedTogetherAreToldInOneBox)
{
    QWidget window;
    window.show();
    auto* press = new QPushButton("Update Flash", &window);
    command::run([] {}, {}, {"Update Flash", {}, press});
    command::run([] {}, {}, {"Reset", "reset", {}});
    window.hide();
    board = "board2.KVL";
    lineFree();
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{command::notCarriedOutText("Update Flash", command::kWindowClosed) + "\n" +
                          command::notCarriedOutText("Reset", "The Board Changed")});
}

// What a window keeps is tied to the moment; the windows hear of a change
// once, as the switch that made it ends, and not of a board file closed and
// opened again.
TEST_F(CommandQueue, WindowsHearOfAChangeOfTheMomentOnceItIsOver)
{
    QObject window;
    int heard = 0;
    command::onMomentChange(&window, [&heard] { ++heard; });
    command::Tie tie;
    EXPECT_FALSE(tie.holds());
    tie.make();
    EXPECT_TRUE(tie.holds());

    const struct {
        const char* what;
        QString reopened; // the board as the switch ends
        int heard;
    } cases[] = {
        {"the same board file closed and opened again", "board1.KVL", 0},
        {"another board file", "board2.KVL", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        board = "board1.KVL";
        heard = 0;
        {
            command::MomentChange change;
            board.clear();
            command::momentChanged();
            board = c.reopened;
            command::momentChanged();
            EXPECT_EQ(heard, 0);
        }
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(tie.holds(), c.heard == 0);
        EXPECT_EQ(tie.broken(), c.heard == 0 ? QString() : QStringLiteral("The Board Changed"));
    }
    link = "connection 2";
    heard = 0;
    command::momentChanged();
    EXPECT_EQ(heard, 1);
}

} // namespace
