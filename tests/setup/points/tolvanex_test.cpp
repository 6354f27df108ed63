// The heater set-up: its tenths and levels, and the window with the link's
// heater buffer, the refresh that reads and sends it, and the board file.

#include "support/setupfixture.h"

#include "app/openers.h"
#include "boardsim/commands.h"
#include "link/form6.h"
#include "setup/points/backcolour.h"
#include "setup/points/heaterdata.h"
#include "setup/points/tolvanex.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

// decode reads a count of 32768 or more as negative, -(65535 - count): 155,255 is 65435, so -100
// tenths, "-10.0"; 255,255 gives 0.0.
TEST(HeaterData, TenthsBothWays)
{
    struct Case {
        int low, high;
        const char* shown;
    };
    for (const Case& c :
         {Case{155, 255, "-10.0"}, Case{254, 255, "-0.1"}, Case{255, 255, "0.0"}, Case{0, 0, "0.0"},
          Case{0, 128, "-3276.7"}, Case{250, 0, "25.0"}, Case{255, 127, "3276.7"}}) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(heater::shown(heater::decode(c.low, c.high)), c.shown);
    }
    struct Typed {
        double degrees;
        std::optional<std::array<std::uint8_t, 2>> bytes;
    };
    using B = std::array<std::uint8_t, 2>;
    // encode takes up to 65535 tenths either way, a positive value as its count and a negative one
    // as 65535 - |tenths|: -10.0 is 65435, bytes 155,255; -6553.5 is 0,0; 6553.6 has no bytes.
    for (const Typed& t : {Typed{-10.0, B{155, 255}}, Typed{-0.1, B{254, 255}}, Typed{3276.8, B{0, 128}},
                           Typed{21.5, B{215, 0}}, Typed{-6553.5, B{0, 0}}, Typed{6553.5, B{255, 255}},
                           Typed{6553.6, std::nullopt}, Typed{-6553.6, std::nullopt}}) {
        SCOPED_TRACE(t.degrees);
        EXPECT_EQ(heater::encode(t.degrees), t.bytes);
    }
    // The level is byte / 255 as a percent, one decimal, padded to two integer digits: 128 is
    // 50.196, "50.2%"; 1 is "00.4%".
    EXPECT_EQ(heater::levelText(255), "100.0%");
    EXPECT_EQ(heater::levelText(128), "50.2%");
    EXPECT_EQ(heater::levelText(1), "00.4%");
}

namespace {

class HeaterWindow : public SetupTest {
protected:
    // Records 1487 on hold the 22 heater bytes, 11 per pump; list index 1486 + k is record 1487 +
    // k.
    void prepareRecords(QStringList& records) override
    {
        // Pump 1: status on, external -10.0, internal 20.0, override 5.5,
        // level 128; pump 2 status off.
        const int bytes[22] = {1, 155, 255, 200, 0, 55, 0, 254, 255, 9, 128,
                               0, 10,  0,   20,  0, 30, 0, 7,   0,   8, 255};
        for (int k = 0; k < 22; ++k)
            records[1486 + k] = QString::number(bytes[k]);
    }
    void open() { openers::open(QStringLiteral("tolvanex")); }
    QString text(const char* name) { return w.box(QString::fromLatin1(name))->text(); }
    // tvxdataload fills a buffer counted from 1; dropping slot 0 makes buffer()[k] byte k of the
    // records, so buffer()[1] is the external low byte.
    std::vector<std::uint8_t> buffer()
    {
        std::vector<std::uint8_t> b(23, 0);
        form6().tvxdataload(b);
        return {b.begin() + 1, b.end()};
    }
    // The window is unloaded while the base fixture's objects it uses still exist.
    void TearDown() override
    {
        w.unload();
        SetupTest::TearDown();
    }

    Tolvanex& w = tolvanex();
};

} // namespace

TEST_F(HeaterWindow, OpensFromTheBoardFileModelessAndRefreshShowsTheBoard)
{
    form1().online = 0;
    open();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"You must be Online before opening this Window"});
    EXPECT_FALSE(w.isLoaded());

    form1().online = 1;
    open();
    ASSERT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isModalRunning());
    EXPECT_EQ(w.form()->windowTitle(), "Zentrova Setup");
    EXPECT_EQ(text("edt(0)"), "-10.0");
    EXPECT_EQ(text("idt(0)"), "20.0");
    EXPECT_EQ(text("moverride(0)"), "5.5");
    EXPECT_EQ(text("edt(1)"), "1.0");
    EXPECT_EQ(w.label("pst")->text(), "-0.1");
    EXPECT_EQ(w.label("ao1")->text(), "50.2%");
    EXPECT_EQ(w.label("ao2")->text(), "100.0%");
    EXPECT_EQ(text("aostat(0)"), "ON");
    // The status box is green for ON and red for OFF.
    EXPECT_EQ(backcolour::of(w.box("aostat(0)")), QColor(0, 255, 0));
    EXPECT_EQ(text("aostat(1)"), "OFF");
    EXPECT_EQ(backcolour::of(w.box("aostat(1)")), QColor(255, 0, 0));
    EXPECT_EQ(buffer()[1], 155);

    // The refresh reads the board into the buffer and shows it; a status
    // byte of 2 leaves the box as it was.
    board->heater().fill(0);
    board->heater()[0] = 2;
    board->heater()[1] = 254;
    board->heater()[2] = 255;
    board->clearLog();
    form1().autoupdate();
    EXPECT_EQ(framesOf(107), QList<QByteArray>{wire(1, 107, {})});
    EXPECT_EQ(text("edt(0)"), "-0.1");
    EXPECT_EQ(text("aostat(0)"), "ON");
    EXPECT_EQ(w.label("ao1")->text(), "00.0%");
}

TEST_F(HeaterWindow, EditStoresTheFileAndTheRefreshSendsChecked)
{
    open();
    w.saveall()->click();
    EXPECT_EQ(w.saveall()->text(), "Send To Controller");
    EXPECT_TRUE(w.control<QWidget>("cframe")->isEnabled());
    // While editing the refresh reads nothing.
    board->clearLog();
    form1().autoupdate();
    EXPECT_TRUE(framesOf(107).isEmpty());

    // A value no 16-bit field holds is refused.
    w.box("idt(0)")->setText("7000");
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    // A refused value leaves the send flag down, so the refresh has nothing to send.
    EXPECT_EQ(w.intVariable("tvxsendflg"), 0);

    w.box("idt(0)")->setText("-10.0");
    w.box("edt(0)")->setText("21.5");
    w.saveall()->click();
    EXPECT_EQ(w.intVariable("tvxsendflg"), 1);
    // 21.5 is 215 tenths, low byte in record 1488; -10.0 goes in 1490 and 1491 as 155,255.
    EXPECT_EQ(fileRecord(1488), "215");
    EXPECT_EQ(fileRecord(1490), "155");
    EXPECT_EQ(fileRecord(1491), "255");
    EXPECT_EQ(w.saveall()->text(), "Send To Controller");

    // A send the board does not take is reported and keeps the edit mode.
    board->commands().remove(106);
    Dialogs::clear();
    form1().autoupdate();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Data Transfer Failed Please Try Again!"});
    EXPECT_EQ(w.intVariable("tolvanexstop"), 1);

    // The next send goes out and ends the edit mode.
    boardsim::addCoreCommands(*board);
    // Pressing Send again raises the send flag for the next refresh.
    w.saveall()->click();
    board->clearLog();
    form1().autoupdate();
    const QList<QByteArray> sent = framesOf(106);
    ASSERT_EQ(sent.size(), 1);
    // The frame's data starts at offset 4, so offset 4 + k holds heater byte k.
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0][4 + 1]), 215);
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0][4 + 3]), 155);
    EXPECT_EQ(static_cast<std::uint8_t>(sent[0][4 + 4]), 255);
    EXPECT_EQ(board->heater()[1], 215);
    EXPECT_EQ(w.saveall()->text(), "Edit");
    EXPECT_FALSE(w.control<QWidget>("cframe")->isEnabled());
    EXPECT_EQ(w.intVariable("tolvanexstop"), 0);
}

TEST_F(HeaterWindow, BoardFileSwitchShowsTheNewFilesValues)
{
    open();
    // Changing the records and calling updateform shows the new values and reloads the buffer:
    // 100,0 is 10.0.
    rec(1488) = "100";
    rec(1489) = "0";
    form1().updateform();
    EXPECT_EQ(text("edt(0)"), "10.0");
    EXPECT_EQ(buffer()[1], 100);
}

TEST_F(HeaterWindow, Screenshot)
{
    open();
    pumpEvents(50);
    // The image goes next to the test executable.
    EXPECT_TRUE(w.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("tolvanex-window.png")));
}
