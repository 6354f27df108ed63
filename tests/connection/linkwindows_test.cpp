// The global communication window (commands 80 and 81), the keypad
// emulator (command 59) and the board-memory debug window (commands 57, 60
// and the fixed command-90 packet), against the in-process simulated board.

#include "support/linkfixture.h"

#include "boardsim/commands_comm.h"
#include "common/dialogs.h"
#include "common/recordfile.h"
#include "connection/debugform.h"
#include "connection/globalcomm.h"
#include "connection/keyemul.h"
#include "connection/register.h"
#include "shell/menus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

// Each test starts with the comm command handlers added to the simulated board and Form1 marked
// online. The two helpers read the board's log of received request frames.
class LinkWindows : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        boardsim::addCommCommands(*board);
        form1().online = 1;
    }
    QByteArray lastRequest() const
    {
        // An empty array when nothing was sent, so comparisons against an expected frame fail
        // instead of reading past the end of the list.
        return board->requests().isEmpty() ? QByteArray() : board->requests().last();
    }
    QList<int> requestCommands() const
    {
        QList<int> out;
        // Frames are 0x05, address, command, data length, data, checksum, 0x03, so byte 2 is the
        // command number.
        for (const QByteArray& r : board->requests())
            out << static_cast<std::uint8_t>(r[2]);
        return out;
    }
};

// ---------------------------------------------------------------------------
// Global communication

TEST_F(LinkWindows, GlobalReadShowsTheBoardsValues)
{
    // Three bytes stand in for the global settings: enable, the flag bits, and the board count.
    board->writeMemory(boardsim::kGlobalCommMemory, bytesOf({1, 0xFF, 4}));
    Globalcomm& g = globalcomm();
    g.gsreceive();
    // Command 7 is read before command 81.
    EXPECT_EQ(requestCommands(), (QList<int>{7, 81}));
    // Command 81 carries no data. The checksum is 3 plus every earlier byte, modulo 256:
    // 3+0x05+0x01+0x51+0x00 = 90 = 0x5A.
    EXPECT_EQ(lastRequest(), bytesOf({0x05, 0x01, 0x51, 0x00, 0x5A, 0x03}));
    // Nine bytes are the three memory bytes plus six framing bytes.
    EXPECT_EQ(board->replies().last().size(), 9);
    EXPECT_EQ(g.gsdata[1], "1");
    EXPECT_EQ(g.gsdata[2], "255");
    EXPECT_EQ(g.gsdata[3], "4");
    EXPECT_TRUE(g.genb()->isChecked());
    EXPECT_TRUE(g.box(Globalcomm::Oat)->isChecked());
    EXPECT_TRUE(g.box(Globalcomm::Time)->isChecked());
    EXPECT_TRUE(g.box(Globalcomm::Kw)->isHidden());
    EXPECT_EQ(g.bcount()->text(), "4");

    // Taking OAT off keeps the hidden bits.
    g.box(Globalcomm::Oat)->setChecked(false);
    // OAT is bit 0, so clearing it turns 255 into 254. The bits without a visible box keep their
    // value.
    EXPECT_EQ(g.gsdata[2], "254");
    g.gsload();
    EXPECT_EQ(board->readMemory(boardsim::kGlobalCommMemory, 3), bytesOf({1, 0xFE, 4}));
}

TEST_F(LinkWindows, GlobalWriteFrame)
{
    Globalcomm& g = globalcomm();
    form1().setVersion("18");
    g.gsdata[1] = "1";
    g.gsdata[2] = "33";
    g.gsdata[3] = "4";
    g.gsload();
    // Command 80 carries the three values 1, 33, 4. The checksum is 3+5+1+80+3+1+33+4 = 130 =
    // 0x82.
    EXPECT_EQ(lastRequest(), bytesOf({0x05, 0x01, 0x50, 0x03, 0x01, 0x21, 0x04, 0x82, 0x03}));
    EXPECT_FALSE(failed());
    EXPECT_EQ(timedate().reccount, 1);
}

TEST_F(LinkWindows, GlobalBoardCountTravelsAsOneByte)
{
    struct Case {
        const char* typed;
        int sent;
    } cases[] = {{"", 0}, {"12abc", 12}, {"300", 255}, {"-4", 0}, {"7", 7}};
    Globalcomm& g = globalcomm();
    form1().setVersion("18");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        g.bcount()->setText(c.typed);
        g.gsload();
        // Byte 6 is the third data byte, the board count.
        EXPECT_EQ(static_cast<std::uint8_t>(lastRequest()[6]), c.sent);
    }
}

TEST_F(LinkWindows, GlobalBelowFirmware17SendsNothing)
{
    board->setFirmware(16);
    board->writeMemory(boardsim::kGlobalCommMemory, bytesOf({1, 2, 3}));
    Globalcomm& g = globalcomm();
    g.gsreceive();
    // With firmware 16, only command 7 goes out. The read is refused with the upgrade message, and
    // gsdata keeps "0".
    EXPECT_EQ(requestCommands(), QList<int>{7});
    EXPECT_EQ(form1().combox(), "Upgrade Firmware ");
    EXPECT_EQ(g.gsdata[1], "0");
    board->clearLog();
    form1().setCombox("");
    g.gsload();
    // Sending is refused as well, with no frame at all after the log was cleared.
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(form1().combox(), "Upgrade Firmware ");
    // Edit leaves the values locked.
    g.saveall_Click();
    EXPECT_EQ(g.saveall()->text(), "Send To Controller");
    EXPECT_FALSE(g.frame()->isEnabled());
    EXPECT_FALSE(form1().udstop);
}

TEST_F(LinkWindows, GlobalEditCycleAndZoneAddress)
{
    // Send stores the board file, then send-all sends: a board file is open.
    ASSERT_TRUE(QDir(home()).mkpath("Site"));
    const QString path = homeFile("Site/board1.KVL");
    // A board file of 1695 empty records, opened as the current board file.
    ASSERT_TRUE(record::writeTextFile(path, 128, QStringList(1695), nullptr));
    ASSERT_TRUE(form1().openBoardFile(path));
    ASSERT_TRUE(form1().dbopen());
    Globalcomm& g = globalcomm();
    form1().setVersion("18");
    EXPECT_EQ(g.saveall()->text(), "Edit");
    EXPECT_FALSE(g.frame()->isEnabled());
    // The first click unlocks the frame for editing. The second click sends the values and locks
    // the frame again.
    g.saveall_Click();
    EXPECT_TRUE(g.frame()->isEnabled());
    g.genb()->setChecked(true);
    g.box(Globalcomm::Time)->setChecked(true);
    g.bcount()->setText("3");
    g.saveall_Click();
    EXPECT_EQ(g.saveall()->text(), "Edit");
    EXPECT_FALSE(g.frame()->isEnabled());
    // Enable 1, Time alone as 0x20, and count 3. The checksum is 3+5+1+80+3+1+32+3 = 128 = 0x80.
    EXPECT_EQ(lastRequest(), bytesOf({0x05, 0x01, 0x50, 0x03, 0x01, 0x20, 0x03, 0x80, 0x03}));
    QListWidget* list = g.hiddenList("gslist");
    // The hidden list keeps the sent bytes as decimal text.
    EXPECT_EQ(listItems(list), (QStringList{"1", "32", "3"}));

    // The zone address moves between Form6 and the hidden box.
    form6().zonedata = 9;
    g.gsdbopen();
    EXPECT_EQ(g.zoneaddress()->text(), "9");
    g.zoneaddress()->setText("260");
    g.gsdbload();
    // 260 keeps only its low byte: 260 − 256 = 4.
    EXPECT_EQ(form6().zonedata, 4);
}

// ---------------------------------------------------------------------------
// Keypad emulator

TEST_F(LinkWindows, KeypadCodeAndTime)
{
    struct Case {
        const char* code;
        const char* time;
        const char* codeBox;
        const char* timeBox;
        // hi and lo are the code's two bytes. For example, 1234 = 4·256 + 210 and 9999 = 39·256 +
        // 15.
        int hi, lo, t;
    } cases[] = {
        {"1234", "5", "1234", "5", 4, 210, 5},
        {"9999", "8", "9999", "8", 39, 15, 8},
        {"12345", "9", "9999", "8", 39, 15, 8},
    };
    Keyemul& k = keyemul();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        k.kpcode()->setEditText(c.code);
        k.kptime()->setEditText(c.time);
        EXPECT_EQ(k.kpcode()->currentText(), c.codeBox);
        EXPECT_EQ(k.kptime()->currentText(), c.timeBox);
        EXPECT_EQ(k.temp, c.codeBox);
        k.kpsnd()->click();
        const QByteArray r = lastRequest();
        ASSERT_EQ(r.size(), 9);
        EXPECT_EQ(static_cast<std::uint8_t>(r[2]), 59);
        EXPECT_EQ(static_cast<std::uint8_t>(r[4]), c.hi);
        EXPECT_EQ(static_cast<std::uint8_t>(r[5]), c.lo);
        EXPECT_EQ(static_cast<std::uint8_t>(r[6]), c.t);
        EXPECT_FALSE(failed());
        EXPECT_EQ(timedate().reccount, 2);
    }
}

TEST_F(LinkWindows, KeypadSendBeforeTypingSendsZeros)
{
    keyemul().kpload();
    // With nothing typed, the three data bytes are zero. The checksum is 3+5+1+59+3 = 71 = 0x47.
    EXPECT_EQ(lastRequest(), bytesOf({0x05, 0x01, 0x3B, 0x03, 0, 0, 0, 0x47, 0x03}));
}

// ---------------------------------------------------------------------------
// Debug window

TEST_F(LinkWindows, DebugReadShowsTheWholeReply)
{
    board->poke(300, 7);
    board->poke(301, 9);
    Debugform& d = debugform();
    d.load();
    EXPECT_FALSE(form1().udstop);
    EXPECT_EQ(d.lengthLabel()->text(), "Data Packet Length 100 max");
    EXPECT_EQ(d.godata()->text(), "Get Data From Controller");
    d.Text1(0)->setText("300");
    d.Text1(1)->setText("2");
    // A flush flag left set does not shorten the read.
    form6().flush = 1; // an earlier abort does not cut the read short
    d.godata()->click();
    // Command 57 with address 300 sent high byte first (0x01, 0x2C) and a count of 2. The checksum
    // is 0x74.
    EXPECT_EQ(lastRequest(), bytesOf({0x05, 0x01, 0x39, 0x03, 0x01, 0x2C, 0x02, 0x74, 0x03}));
    // Every reply byte is shown in decimal followed by '*'. The checksum 84 equals 3+5+1+57+2+7+9.
    EXPECT_EQ(d.rxd()->toPlainText(), "5*1*57*2*7*9*84*3*");
    d.Command1_Click();
    EXPECT_TRUE(form1().udstop);
}

TEST_F(LinkWindows, DebugWriteOneByte)
{
    Debugform& d = debugform();
    d.setdata_Click();
    EXPECT_EQ(d.lengthLabel()->text(), "Enter Data (1 byte decimal)");
    EXPECT_EQ(d.godata()->text(), "Send Data to Controller");
    d.Text1(0)->setText("300");
    d.Text1(1)->setText("200");
    d.godata_Click();
    const QByteArray r = lastRequest();
    // Command 60 with data 4, 0x01, 0x2C, 200. The first data byte repeats the data length. Only
    // the first eight bytes are compared.
    EXPECT_EQ(r.left(8), bytesOf({0x05, 0x01, 0x3C, 0x04, 0x04, 0x01, 0x2C, 0xC8}));
    EXPECT_EQ(board->peek(300), 200);
    EXPECT_FALSE(failed());
}

TEST_F(LinkWindows, DebugEntriesAreCheckedBeforeSending)
{
    struct Case {
        bool write;
        const char* address;
        const char* value;
        bool sent;
    } cases[] = {
        {false, "65535", "1", true},  {false, "65536", "1", false}, {false, "-1", "1", false},
        {false, "300", "100", true},  {false, "300", "101", false}, {false, "300", "0", false},
        {false, "300", "1.5", false}, {true, "0", "255", true},     {true, "0", "256", false},
        {true, "70000", "1", false},  {true, "", "", true},
    };
    Debugform& d = debugform();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.address) + " / " + c.value);
        board->clearLog();
        Dialogs::clear();
        if (c.write)
            d.setdata_Click();
        else
            d.getdata_Click();
        d.Text1(0)->setText(c.address);
        d.Text1(1)->setText(c.value);
        d.godata_Click();
        EXPECT_EQ(!board->requests().isEmpty(), c.sent);
        // A refused entry shows a dialog and sends nothing. An accepted entry shows no dialog.
        EXPECT_EQ(Dialogs::shownTexts().isEmpty(), c.sent);
    }
}

TEST_F(LinkWindows, DebugAddressButtons)
{
    Debugform& d = debugform();
    d.Text1(0)->setText("0");
    // Button 1 decrements and stops at 0. Button 0 increments.
    d.INCDEC_Click(1);
    EXPECT_EQ(d.Text1(0)->text(), "0");
    d.INCDEC_Click(0);
    d.INCDEC_Click(0);
    EXPECT_EQ(d.Text1(0)->text(), "2");
    d.INCDEC_Click(1);
    EXPECT_EQ(d.Text1(0)->text(), "1");
}

TEST_F(LinkWindows, DebugOverrideSetupPacket)
{
    Debugform& d = debugform();
    EXPECT_EQ(d.ovrvalue()->text(), "2");
    EXPECT_EQ(d.ovrnight()->text(), "12");
    d.ovrsetup_Click();
    // Command 90 with a data length of 0x21, i.e. 33 data bytes. With the six framing bytes this
    // makes 39. The 2 and 12 shown in the boxes occur among the data bytes.
    QByteArray want = bytesOf({0x05, 0x01, 0x5A, 0x21, 0x01, 0x02, 0x1F, 0x02, 0x1F, 0x02, 0x1F, 0x00, 0xFF});
    want += QByteArray(17, '\0');
    want += char(0x0C);
    want += QByteArray(6, '\0');
    want += bytesOf({0xF3, 0x03});
    ASSERT_EQ(want.size(), 39);
    EXPECT_EQ(lastRequest(), want);
    EXPECT_FALSE(failed());
}

TEST_F(LinkWindows, DebugOpensOnlyAtLevel4WithPasswords)
{
    connection::registerWindows();
    Form1& f = form1();
    f.passwordenb = 1;
    f.pwlevel = 3;
    menus::open("debugform");
    // With passwords enabled, level 3 gets this message and the window is not loaded.
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"You Must Have A  Level 4 Password To View This Window"});
    EXPECT_FALSE(WindowRegistry::instance().isLoaded("debugform"));
    Dialogs::clear();
    f.pwlevel = 4;
    menus::open("debugform");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(debugform().isVisible());
    // Unloaded so that the third open, with passwords disabled and level 1, shows the window on
    // its own.
    debugform().unload();
    f.passwordenb = 0;
    f.pwlevel = 1;
    menus::open("debugform");
    EXPECT_TRUE(debugform().isVisible());
}

} // namespace
