// The "Flash Update" page against the simulated zone box through the link.

#include "app/form1.h"
#include "app/openers.h"
#include "status/zones/flashupdate.h"
#include "status/zones/flashwindow.h"
#include "status/zones/zonefixture.h"
#include "support/specialfiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

// Fixture for the Flash Update page. Its helper picks the CPU and answers the Open File dialog, so
// each test can load a firmware file the same way the user does.
class FlashPage : public ZoneBoxTest {
protected:
    // Chooses the CPU and the file with "Load File".
    void loadFile(int cpu, const QString& path)
    {
        FlashWindow& w = flashWindow();
        // The CPU toggles are zero-based, so CPU 1 is toggle 0 and CPU 2 is toggle 1.
        w.cputoggle(cpu - 1)->setChecked(true);
        // The path is queued before the click so the Open File dialog that Load File raises finds
        // its answer waiting. An empty QString is queued for the cancelled case.
        Dialogs::queueFile(path);
        w.loadf()->click();
    }
};

// One Load File scenario. When exists is false, no file is written before the load. A null message
// means no message-box text is checked. loaded says whether the page should end up holding the
// file with Update enabled.
struct LoadCase {
    const char* what;
    int cpu;
    const char* file; // in the firmware folder; "" cancels the dialog
    bool exists;
    const char* log;
    const char* message;
    bool loaded;
};

TEST_F(FlashPage, LoadFileChecksTheCpuDigit)
{
    // The first digit of the file name is checked against the chosen CPU. 2106 with CPU 2 loads;
    // 2106 with CPU 1, or 1302 with CPU 2, aborts with the mismatch log.
    const LoadCase cases[] = {
        {"CPU 2 file, CPU 2 chosen", 2, "2106.hex", true,
         "Flash File Cpu Number Matched File Loaded \r\nPress Update Flash To Start !\r\n", nullptr, true},
        {"CPU 2 file, CPU 1 chosen", 1, "2106.hex", true,
         "Flash File Cpu Number MisMatch  = 0\r\nFlash Update Aborted !\r\n", nullptr, false},
        {"CPU 1 file, CPU 2 chosen", 2, "1302.hex", true,
         "Flash File Cpu Number MisMatch  = \r\nFlash Update Aborted !\r\n", nullptr, false},
        {"cancelled", 1, "", false, "", "Bad Filname", false},
        {"missing file", 1, "1205.hex", false, "", "Open File Error  53  File not found", false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no file held and no dialogs recorded, so one case's state cannot
        // leak into the next.
        flashWindow().unload();
        Dialogs::clear();
        const QString name = QString::fromLatin1(c.file);
        // The firmware is written under the four-character stem: "2106.hex".left(4) gives "2106".
        if (c.exists)
            writeFirmware(name.left(4), firmwareBytes(64, 1));
        FlashWindow& w = flashWindow();
        // Ticked beforehand, so the check further down shows that every load, failed or not,
        // clears it.
        w.autoupdate()->setChecked(true);
        loadFile(c.cpu, name.isEmpty() ? QString() : fwFile(name));
        ASSERT_FALSE(Dialogs::shown().empty());
        EXPECT_EQ(Dialogs::shown()[0].kind, ShownDialog::OpenFile);
        EXPECT_EQ(Dialogs::shown()[0].title, "Open File");
        EXPECT_EQ(w.log(), QString::fromLatin1(c.log));
        // The status box holds the same log as the log text, with each CR LF shown as a plain line
        // break.
        EXPECT_EQ(w.fstatus()->toPlainText(), QString::fromLatin1(c.log).replace("\r\n", "\n"));
        EXPECT_FALSE(w.autoupdate()->isChecked());
        if (c.message) {
            ASSERT_EQ(Dialogs::shownTexts().size(), 1);
            EXPECT_EQ(Dialogs::shownTexts()[0], QString::fromLatin1(c.message));
            EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
        }
        EXPECT_EQ(w.fileOpen(), c.loaded);
        EXPECT_EQ(w.fupdate()->isEnabled(), c.loaded);
        // While a file is held, Load File and both CPU toggles are disabled, so the chosen CPU
        // cannot change under the loaded file.
        EXPECT_EQ(w.loadf()->isEnabled(), !c.loaded);
        EXPECT_EQ(w.cputoggle(0)->isEnabled(), !c.loaded);
        EXPECT_EQ(w.cputoggle(1)->isEnabled(), !c.loaded);
        if (c.loaded) {
            // After a successful load, the folder prefix is the firmware folder itself.
            EXPECT_EQ(w.fileprefix, fwFile(""));
        }
    }
    // Not a regular file, or too large: refused at once, nothing held open.
    QDir().mkpath(fwFile(""));
    // A FIFO, a device link and a file one byte over the size limit must each be refused before
    // any reading starts.
    ASSERT_TRUE(makeFifo(fwFile("1206.hex")));
    ASSERT_TRUE(makeDeviceLink(fwFile("1207.hex")));
    ASSERT_TRUE(makeSizedFile(fwFile("1208.hex"), zones::kMaxHexFileBytes + 1));
    const struct {
        const char* file;
        const char* message;
    } refused[] = {
        {"1206.hex", "Open File Error  75  Path/File access error: 1206.hex is not a regular file"},
        {"1207.hex", "Open File Error  75  Path/File access error: 1207.hex is not a regular file"},
        {"1208.hex", "Open File Error  7  File too large (more than 2097152 bytes)"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.file);
        flashWindow().unload();
        Dialogs::clear();
        loadFile(1, fwFile(QString::fromLatin1(c.file)));
        // Exactly one message is shown, naming the refused file or the size limit.
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_FALSE(flashWindow().fileOpen());
        EXPECT_FALSE(flashWindow().fupdate()->isEnabled());
        EXPECT_TRUE(flashWindow().loadf()->isEnabled());
    }

    // A name too short to hold a version.
    flashWindow().unload();
    Dialogs::clear();
    // "a.hex" has too few characters before the extension to hold a four-digit version.
    loadFile(1, "a.hex");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Open File Error  5  Invalid procedure call or argument"});
    EXPECT_FALSE(flashWindow().fupdate()->isEnabled());
}

TEST_F(FlashPage, OptimumUpdateFromTheButtons)
{
    // Board and page share address 7, which the log then reports as "Board Address: 7".
    board->setAddress(7);
    timedate().address = 7;
    // The image is 176 blocks of 64 bytes.
    const QByteArray old = firmwareBytes(176 * 64, 2);
    QByteArray fw = old;
    // One bit is flipped in the first byte of block 40 (offset 2560), so block 40 is the only one
    // differing from the box's copy.
    fw[40 * 64] = char(fw[40 * 64] ^ 1);
    writeFirmware("2106", old);
    const QString path = writeFirmware("2107", fw);
    // CPU 2's flash starts as the old image, so only the changed block should be sent.
    box->flash[2].replace(0, old.size(), old);

    // Online must be set for the page to open through the opener and read the CPU versions.
    form1().online = 1;
    ASSERT_TRUE(openers::open("loadf"));
    FlashWindow& w = flashWindow();
    EXPECT_TRUE(w.isVisible());
    // The versions are read as the page opens.
    EXPECT_EQ(w.cpuversion(0)->text(), "CPU 1 Version: 1205");
    EXPECT_EQ(w.cpuversion(1)->text(), "CPU 2 Version: 2106");
    loadFile(2, path);
    // Ticking the compare box selects the update that sends only the blocks that differ.
    w.filecompare()->setChecked(true);
    board->clearLog();
    Dialogs::clear();
    w.fupdate()->click();

    EXPECT_EQ(w.flasherr, 0);
    // Frames are counted by command byte: one version read, two block checks, and the data frames
    // for the single block sent.
    EXPECT_EQ(framesOf(131).size(), 1);
    EXPECT_EQ(framesOf(243).size(), 2); // block 40 and the fixed block 175
    EXPECT_EQ(framesOf(242).size(), 64);
    EXPECT_EQ(box->flash[2].left(fw.size()), fw);
    EXPECT_TRUE(w.log().contains("Sending: 1 Blocks of Data"));
    EXPECT_TRUE(w.log().contains("Sending File To CPU: 2  Board Address: 7\r\n"));
    EXPECT_EQ(Dialogs::shownTexts().last(), "VAV FLASH DOWNLOAD 100% SUCCESSFUL");
    // Every update needs a new "Load File".
    EXPECT_FALSE(w.fileOpen());
    EXPECT_FALSE(w.fupdate()->isEnabled());
    EXPECT_TRUE(w.loadf()->isEnabled());
    EXPECT_TRUE(w.cputoggle(0)->isEnabled());
    EXPECT_TRUE(w.filecompare()->isEnabled());
    EXPECT_TRUE(w.filecompare()->isChecked());
    EXPECT_FALSE(w.flashfail()->isEnabled());
    EXPECT_FALSE(form6().flashmode);
    // After the update, the whole status text is left selected.
    EXPECT_EQ(w.fstatus()->textCursor().selectedText().size(), w.fstatus()->toPlainText().size());
}

TEST_F(FlashPage, ChecksumFailureTicksFlashFailed)
{
    box->version[2] = 0; // unlisted: block 0 only
    // The simulated box skews its checksum by 0x100. The page logs that value and ends with error
    // 11.
    box->checksumSkew = 0x100;
    FlashWindow& w = flashWindow();
    loadFile(2, writeFirmware("2107", firmwareBytes(64, 1)));
    w.filecompare()->setChecked(true);
    form1().online = 1;
    // The versions are read here so the second try below can reuse them and send no version
    // request.
    w.readcpuversion();
    board->clearLog();
    w.fupdate()->click();
    EXPECT_EQ(w.flasherr, 11);
    EXPECT_TRUE(w.log().contains("Checksum Failed Value = 0100\r\n"));
    EXPECT_TRUE(w.flashfail()->isChecked());
    EXPECT_TRUE(w.flashfail()->isEnabled());
    // Cleared, and enabled again for the next try.
    EXPECT_FALSE(w.filecompare()->isChecked());
    EXPECT_TRUE(w.filecompare()->isEnabled());
    EXPECT_TRUE(framesOf(245).isEmpty());

    // The next Optimum try takes the versions read before.
    loadFile(2, fwFile("2107.hex"));
    w.filecompare()->setChecked(true);
    box->checksumSkew = 0;
    board->clearLog();
    w.fupdate()->click();
    EXPECT_TRUE(framesOf(131).isEmpty());
    EXPECT_EQ(w.flasherr, 0);
    EXPECT_FALSE(w.flashfail()->isChecked());
    EXPECT_FALSE(w.flashfail()->isEnabled());
}

TEST_F(FlashPage, HiddenSwitchAndResetCpu)
{
    FlashWindow& w = flashWindow();
    w.show();
    EXPECT_FALSE(w.flashfail()->isEnabled());
    // A double click on the frame enables the hidden Flash Failed box. Calling the handler
    // directly toggles it back off.
    QTest::mouseDClick(w.Frame11(), Qt::LeftButton);
    EXPECT_TRUE(w.flashfail()->isEnabled());
    w.Frame11_DblClick();
    EXPECT_FALSE(w.flashfail()->isEnabled());

    timedate().address = 1;
    w.rstcpu()->click();
    // The single reset request is sent to address 1.
    EXPECT_EQ(board->requests(), QList<QByteArray>{bytesOf({0x05, 0x01, 0x89, 0x01, 0x00, 0x93, 0x03})});
    EXPECT_EQ(box->resets, 1);
    // With no box attached nothing is shown.
    carrier->setOpen(false);
    w.rstcpu()->click();
    EXPECT_TRUE(Dialogs::shown().empty());
    EXPECT_TRUE(w.log().isEmpty());
}

TEST_F(FlashPage, TheUpdateSendsTheFileAsItWasChosen)
{
    // The file stays open from "Load File" on: removing it meanwhile changes nothing.
    box->version[2] = 0;
    const QByteArray fw = firmwareBytes(64, 6);
    FlashWindow& w = flashWindow();
    loadFile(2, writeFirmware("2107", fw));
    // The file is deleted after loading. The update still sends its bytes because the file was
    // opened at Load File.
    ASSERT_TRUE(QFile::remove(fwFile("2107.hex")));
    w.fupdate()->click();
    EXPECT_EQ(w.flasherr, 0);
    EXPECT_EQ(box->flash[2].left(64), fw);
}

// Closed in every way while the blocks go out (by code, Escape, the close
// box), the shown window stays open and in view until the update ends.
TEST_F(FlashPage, WindowStaysOpenWhileUpdating)
{
    FlashWindow& w = flashWindow();
    w.show();
    box->version[2] = 0;
    loadFile(2, writeFirmware("2107", firmwareBytes(64, 1)));
    int tries = 0;
    box->silence(241, 1);
    QObject::connect(&form6(), &Form6::statusShown, &w, [&] {
        // The handler acts only mid-update with the page loaded, and stops after the three close
        // attempts.
        if (!w.updating() || tries == 3 || !w.isLoaded())
            return;
        switch (tries++) {
        // Unloading is refused while the update runs.
        case 0: EXPECT_FALSE(w.unload()); break;
        case 1: QTest::keyClick(w.form(), Qt::Key_Escape); break;
        case 2: w.form()->close(); break;
        }
        EXPECT_TRUE(w.isVisible()) << "try " << tries;
    });
    w.fupdate()->click();
    // All three close attempts happened during the one update.
    EXPECT_EQ(tries, 3);
    EXPECT_TRUE(w.isLoaded());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.flasherr, 0);
    // Once the update has ended Escape closes the window.
    QTest::keyClick(w.form(), Qt::Key_Escape);
    EXPECT_FALSE(w.isLoaded());
}

TEST_F(FlashPage, Screenshot)
{
    FlashWindow& w = flashWindow();
    box->version[2] = 0;
    loadFile(2, writeFirmware("2107", firmwareBytes(64, 1)));
    w.fupdate()->click();
    QWidget* f = w.form();
    f->show();
    // Events are pumped so layout finishes before the grab.
    pumpEvents(50);
    const QImage shot = f->grab().toImage();
    EXPECT_GT(shot.height(), 250);
    // Each listed control must lie wholly inside the form's rectangle.
    for (QWidget* c : std::initializer_list<QWidget*>{w.loadf(), w.fupdate(), w.rstcpu(), w.filecompare(),
                                                      w.flashfail(), w.Frame11()})
        EXPECT_TRUE(f->rect().contains(QRect(c->mapTo(f, QPoint(0, 0)), c->size())))
            << c->objectName().toStdString();
    // The image is saved beside the test executable.
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("flashupdate-window.png")));
}

} // namespace
