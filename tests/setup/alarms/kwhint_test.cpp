// The kWh meter set-up window: entries, frames by firmware, the check of
// values that do not fit, the Edit presses and the close.

#include "meteringfixture.h"

#include "app/refresh.h"
#include "setup/alarms/kwhint.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

// open() loads the window, assigns the meter input names and displays the kWh records. Each case
// unloads w before the next one opens it.
class KwhWindow : public MeteringTest {
protected:
    KwhInt& w = kwhInt();

    void open()
    {
        ASSERT_TRUE(form1().openkwh());
        w.mpassignin();
        w.kwhdisplay();
    }
    QStringList shown()
    {
        QStringList out;
        for (int i = 0; i < 4; ++i)
            out << w.pulsedat(i)->text();
        return out;
    }
};

} // namespace

TEST_F(KwhWindow, EditSendStoresTheRecordsAndSendsByFirmware)
{
    struct Case {
        int firmware;
        bool meters; // command 68 follows command 33
    } cases[] = {{8, false}, {9, true}, {18, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        setFirmware(c.firmware);
        open();
        w.form()->show();
        // The first press enters edit mode and enables Frame1. The second press sends the values
        // and stores them.
        w.saveall()->click();
        EXPECT_EQ(w.saveall()->text(), "Send To Controller");
        EXPECT_TRUE(w.control<QWidget>("Frame1")->isEnabled());
        w.pulsedat(0)->setText("1.5");
        w.pulsedat(1)->setText("0.256");
        w.pulsedat(3)->setText("65.535");
        // kwhOption1 sets the interval code 15, the third data byte of command 33.
        w.kwhOption1()->click();
        board->clearLog();
        w.saveall()->click();

        const QList<QByteArray> meter1 = framesOf(33);
        ASSERT_EQ(meter1.size(), 1);
        // Meter 1's 1.5 goes out as 1500 = 0x05DC, bytes 5, 220, followed by the interval 15 =
        // 0x0F.
        EXPECT_EQ(meter1[0], bytesOf({0x05, 0x01, 0x21, 0x03, 0x05, 0xDC, 0x0F, 0x1D, 0x03}));
        const QList<QByteArray> meters = framesOf(68);
        if (c.meters) {
            ASSERT_EQ(meters.size(), 1);
            // Meters 2 to 4 take two bytes each. 0.256 becomes 256 = 1, 0; the empty box becomes
            // 0, 0; and 65.535 becomes 65535 = 255, 255.
            EXPECT_EQ(meters[0], wire(1, 68, bytesOf({1, 0, 0, 0, 255, 255})));
            EXPECT_EQ(board->readMemory(boardsim::kMeterMemory, 6), bytesOf({1, 0, 0, 0, 255, 255}));
        } else {
            EXPECT_TRUE(meters.isEmpty());
        }
        EXPECT_EQ(board->readMemory(boardsim::kKwhMemory, 3), bytesOf({5, 220, 15}));
        EXPECT_EQ((QStringList{fileRecord(513), fileRecord(514), fileRecord(515)}), (QStringList{"5", "220", "15"}));
        EXPECT_EQ((QStringList{fileRecord(932), fileRecord(933), fileRecord(936), fileRecord(937)}),
                  (QStringList{"1", "0", "255", "255"}));
        EXPECT_EQ(shown(), (QStringList{"1.500", "0.256", "0.000", "65.535"}));
        EXPECT_EQ(w.saveall()->text(), "Edit");
        EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_TRUE(w.unload());
        // Clearing the meter memory means the next case cannot see this case's bytes on the board.
        board->writeMemory(boardsim::kMeterMemory, QByteArray(6, '\0'));
    }
}

TEST_F(KwhWindow, ReadByFirmwareAndAFailedSecondRead)
{
    board->writeMemory(boardsim::kKwhMemory, bytesOf({5, 220, 30}));
    board->writeMemory(boardsim::kMeterMemory, bytesOf({0, 7, 1, 0, 255, 255}));
    // Record 932 gives meter 2 the value 3*256 = 768, shown as 0.768. Firmware 8 sends no command
    // 67 and keeps it.
    rec(932) = "3"; // meter 2 in the board file: 0.768
    struct Case {
        int firmware;
        bool failMeters;
        QStringList requests; // frames sent, by command
        QStringList boxes;
        bool failed;
    } cases[] = {
        {8, false, {"34"}, {"1.500", "0.768", "0.000", "0.000"}, false},
        {9, false, {"34", "67"}, {"1.500", "0.007", "0.256", "65.535"}, false},
        // The first block is taken but not shown when the second fails.
        {18, true, {"34", "67"}, {"0.000", "0.768", "0.000", "0.000"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        setFirmware(c.firmware);
        open();
        board->clearLog();
        if (c.failMeters) {
            // A handler that returns no value leaves command 67 unanswered, so the second read
            // fails.
            board->commands().add(67, [](boardsim::Board&, const boardsim::Request&) {
                return std::optional<QByteArray>();
            });
        }
        w.kwhreceive();
        QStringList cmds;
        for (const QByteArray& f : board->requests())
            cmds << QString::number(static_cast<std::uint8_t>(f[2]));
        EXPECT_EQ(cmds, c.requests);
        EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x01, 0x22, 0x00, 0x2B, 0x03}));
        EXPECT_EQ(shown(), c.boxes);
        EXPECT_EQ(failed(), c.failed);
        // The first block's bytes reach dat even when the second read fails, although the boxes
        // are not updated from them.
        EXPECT_EQ(w.dat(1), "5");
        EXPECT_EQ(w.kwhOption2()->isChecked(), !c.failMeters);
        // The failure flag is cleared so it does not carry into the next case.
        form1().commfailflg = false;
        w.unload();
    }
}

TEST_F(KwhWindow, RefusedMeterOneFrameIsTriedThreeTimesAndTheRestStillGoes)
{
    rec(513) = "5";
    rec(514) = "220";
    open();
    // The fault refuses three frames. The meter 1 frame is tried three times and dropped, yet
    // command 68 is still sent.
    board->inject({boardsim::Fault::Nak, -1, 0, 3});
    board->clearLog();
    w.kwhload();
    EXPECT_EQ(framesOf(33).size(), 3);
    EXPECT_EQ(framesOf(68).size(), 1);
    EXPECT_TRUE(failed()); // the set did not reach the board whole

    board->clearLog();
    // With only one refusal, the second try of command 33 is accepted and the set counts as sent.
    board->inject({boardsim::Fault::Nak, -1, 0, 1});
    w.kwhload();
    EXPECT_EQ(framesOf(33).size(), 2);
    EXPECT_FALSE(failed());
}

TEST_F(KwhWindow, EntriesTurnIntoBytesAsTyped)
{
    open();
    w.form()->show();
    w.saveall()->click();
    QLineEdit* box = w.pulsedat(2);
    box->selectAll();
    // Typing one digit adds the point and puts the cursor after it. 7 becomes 7000 = 0x1B58,
    // stored as 27, 88.
    QTest::keyClicks(box, "7");
    EXPECT_EQ(box->text(), "7.");
    EXPECT_EQ(box->cursorPosition(), 2);
    EXPECT_EQ((QStringList{w.dat(6), w.dat(7)}), (QStringList{"27", "88"}));
    QTest::keyClicks(box, "25");
    EXPECT_EQ(box->text(), "7.25"); // four characters: "0.00" keeps it
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->text(), "7."); // back to one character: the point again
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ((QStringList{w.dat(6), w.dat(7)}), (QStringList{"0", "0"}));
    QTest::keyClicks(box, "123456");
    EXPECT_EQ(box->text().size(), 5); // five typed characters at most
}

TEST_F(KwhWindow, EnergyAboveTwoBytesIsRefusedAndNeverSent)
{
    struct Case {
        const char* typed;
        bool refused;
    } cases[] = {{"65.535", false}, {"65.536", true}, {"70", true}, {"-1", true}, {"0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        open();
        w.form()->show();
        w.saveall()->click();
        w.pulsedat(1)->setText(c.typed);
        const QString before = fileRecord(932);
        board->clearLog();
        Dialogs::clear();
        w.saveall()->click();
        if (c.refused) {
            EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
            EXPECT_EQ(w.saveall()->text(), "Send To Controller"); // still editing
            EXPECT_TRUE(board->requests().isEmpty());
            EXPECT_EQ(fileRecord(932), before);
            // Send-all with such a value in the window sends nothing of it.
            w.kwhload();
            EXPECT_TRUE(framesOf(33).isEmpty());
            EXPECT_TRUE(failed());
        } else {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
            EXPECT_EQ(framesOf(68).size(), 1);
        }
        form1().commfailflg = false;
        Dialogs::clear();
        // While offline, No is queued for a save question that the user close may ask.
        form1().online = 0;
        Dialogs::queueAnswer(Answer::No);
        w.unload(UnloadMode::User);
        form1().online = 1;
    }
}

TEST_F(KwhWindow, IntervalCodesOtherThanFifteenAndThirtySelectNeither)
{
    for (const char* code : {"0", "15", "30", "7"}) {
        SCOPED_TRACE(code);
        rec(515) = code;
        open();
        EXPECT_EQ(w.kwhOption1()->isChecked(), QString(code) == "15");
        EXPECT_EQ(w.kwhOption2()->isChecked(), QString(code) == "30");
        EXPECT_TRUE(w.fourmin()->isHidden());
        board->clearLog();
        w.kwhload();
        // Byte 6 is the interval byte, after the four header bytes and the two energy bytes.
        EXPECT_EQ(static_cast<int>(framesOf(33)[0][6]), QString(code).toInt()); // sent as it is
        w.unload();
    }
    // The hidden "4 Minutes" writes 0 when it is pressed.
    open();
    w.kwhOption2()->setChecked(true);
    EXPECT_EQ(w.dat(3), "30");
    // The hidden 4-minute option writes 0 into dat(3) and unchecks the 30-minute option.
    w.fourmin()->setChecked(true);
    EXPECT_EQ(w.dat(3), "0");
    EXPECT_FALSE(w.kwhOption2()->isChecked());
}

TEST_F(KwhWindow, CloseAsksOfflineAfterAChangeAndRefreshReadsIt)
{
    form1().globals.dilog[3] = "Digital Input 4";
    open();
    w.form()->show();
    EXPECT_EQ(w.form()->windowTitle(), "Kwh/Meter Setup");
    EXPECT_TRUE(w.control<QPushButton>("update")->isHidden());
    EXPECT_EQ(w.meterlb(3)->text(), "Digital Input 4");
    EXPECT_EQ(w.control<QLineEdit>("pulselb(0)")->text(), " Per Pulse");

    board->writeMemory(boardsim::kKwhMemory, bytesOf({1, 0, 15}));
    // autoupdate reads the board's kWh block. Bytes 1, 0 give 256, shown as 0.256.
    form1().autoupdate();
    EXPECT_EQ(w.pulsedat(0)->text(), "0.256");
    EXPECT_EQ(w.exitButton()->text(), "&Exit");
    EXPECT_EQ(refresh::backColor(w.exitButton()), 65280);

    form1().online = 0;
    // Offline, the close asks the save question, and Yes writes the refreshed values to the board
    // file.
    Dialogs::queueAnswer(Answer::Yes);
    w.form()->close();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(fileRecord(513), "1");
    EXPECT_EQ(fileRecord(515), "15");
}

TEST_F(KwhWindow, Screenshot)
{
    const char* names[] = {"Main Service", "Tenant A", "Tenant B", "Parking"};
    for (int n = 0; n < 4; ++n)
        form1().globals.dilog[n] = names[n];
    rec(513) = "5";
    rec(514) = "220";
    rec(515) = "15";
    rec(932) = "3";
    rec(933) = "232";
    open();
    screenshot(w.form(), "kwh-window.png");
}
