// The logic window against the simulated board through the link.

#include "app/form1.h"
#include "app/openers.h"
#include "common/dialogs.h"
#include "link/form6.h"
#include "support/linkfixture.h"
#include "screens/blogic.h"
#include "screens/register.h"
#include "support/specialfiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

// Strips the spaces so expected frames can be written as spaced byte pairs and compared whole with
// what the board received.
QByteArray hexBytes(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Fixture on the link test that registers the windows, so the logic window can be opened by name,
// and catches every print into `printed` instead of a printer.
class BlogicTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        screens::registerWindows();
        // The hook captures this fixture, so each text the window prints during a test is appended
        // to this test's list, in order.
        Blogic::printer() = [this](const QString& text) {
            printed << text;
            return true;
        };
    }
    // Clears the editor variable that EditorStartsWithoutAShell sets, so no later test starts with
    // it, before the base teardown runs.
    void TearDown() override
    {
        qunsetenv("TOLVANEX_EDITOR");
        LinkTest::TearDown();
    }

    // Writes the content into a file under the test home and returns its path, to be queued as the
    // next file dialog's answer; the QFile closes as it goes out of scope, so the bytes are on
    // disk before the window reads them.
    QString writeFile(const QString& name, const QByteArray& content)
    {
        QFile f(homeFile(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return f.fileName();
    }
    // Finds the window's button by object name; the ASSERT ends only this helper, so the calling
    // test goes on after a missing button.
    void click(const char* name)
    {
        QPushButton* b = blogic().control<QPushButton>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    QString text(const char* box) { return blogic().control<QPlainTextEdit>(QString::fromLatin1(box))->toPlainText(); }

    QStringList printed;
};

// Two statements among a comment line and a blank line, all CRLF lines; the faulty-file case
// appends a statement without its semicolon.
const QByteArray kProgram = "; boiler\r\n"
                            "IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0;\r\n"
                            "\r\n"
                            "IF VAR1304 > 100 THEN VAR 24 = 1;\r\n";

} // namespace

TEST_F(BlogicTest, ControlsAndRefreshPause)
{
    // Set beforehand so that opening the window is what clears it.
    form1().udstop = true;
    ASSERT_TRUE(openers::open("blogic"));
    Blogic& w = blogic();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(form1().udstop);
    EXPECT_EQ(w.form()->windowTitle(), "Zentrova Logic");
    // Captions are compared exactly, the trailing space of one included.
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {
        {"notep", "Edit Program"},      {"view_logic", "View Program"},   {"clrprogram", "Clear Program"},
        {"compile", "Compile Program"}, {"clrglobal", "Clear Global "},   {"view_global", "View Global"},
        {"compileglobal", "Compile Global"}, {"pdata", "&Print"},         {"exitall", "&Exit"},
    };
    for (const auto& b : buttons) {
        QPushButton* p = w.control<QPushButton>(QString::fromLatin1(b.name));
        ASSERT_NE(p, nullptr) << b.name;
        EXPECT_EQ(p->text(), QString::fromLatin1(b.caption));
    }
    EXPECT_EQ(w.control<QPushButton>("exitall")->toolTip(), "Exit ");
    EXPECT_EQ(w.bmode()->text(), "Extended Mode");
    EXPECT_FALSE(w.bmode()->isChecked());
    EXPECT_FALSE(w.gmode()->isChecked());
    EXPECT_NE(w.form()->findChild<QGroupBox*>(), nullptr);

    // The session outlives the controls: a listing made before closing is
    // gone from the boxes, the check boxes start clear again.
    w.bmode()->setChecked(true);
    // Exit unloads the window and sets udstop again; opening by name loads it anew with the check
    // boxes clear.
    click("exitall");
    EXPECT_FALSE(w.isLoaded());
    EXPECT_TRUE(form1().udstop);
    openers::open("blogic");
    EXPECT_FALSE(w.bmode()->isChecked());
    EXPECT_FALSE(form1().udstop);
    w.form()->close(); // the close box
    EXPECT_FALSE(w.isLoaded());
    EXPECT_TRUE(form1().udstop);
}

TEST_F(BlogicTest, CompileViewAndPrintProgram)
{
    Blogic& w = blogic();
    w.show();
    form6().flush = 1; // left over from another window
    // The queued path answers the next open-file dialog, so no dialog waits for a user.
    Dialogs::queueFile(writeFile("prog.txt", kProgram));
    click("compile");
    const auto frames = board->requests();
    ASSERT_EQ(frames.size(), 3);
    // The first two frames are checked byte for byte; of the third only the two bytes at offset 5
    // are.
    EXPECT_EQ(frames[0], hexBytes("05 01 3C 0A 0A EE 80 01 EE 87 EE F3 EE 87 93 03"));
    EXPECT_EQ(frames[1], hexBytes("05 01 3C 1E 1E EE 87 01 05 18 01 0B 00 64 06 05 00 07 05 01 06 AF 01 00 18 03 "
                                  "00 01 01 00 18 03 00 00 8A 03"));
    EXPECT_EQ(frames[2].mid(5, 2), hexBytes("EE A2"));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Download 100% Successful"});
    ASSERT_FALSE(Dialogs::shown().empty());
    EXPECT_EQ(Dialogs::shown().front().kind, ShownDialog::OpenFile);
    EXPECT_EQ(Dialogs::shown().front().title, "Open File");
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Information);
    // The listing keeps only the statements, each without its semicolon and ending in a newline.
    EXPECT_EQ(text("currentline"), "IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0\n"
                                   "IF VAR1304 > 100 THEN VAR 24 = 1\n");

    click("pdata");
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(printed[0].startsWith("IF VAR1304 > 100 AND"));

    // Both are cleared so the first request seen is the view's own and no dialog text is left from
    // the compile.
    Dialogs::clear();
    board->clearLog();
    click("view_logic");
    EXPECT_EQ(board->requests().first(), hexBytes("05 01 39 03 EE 80 05 B8 03"));
    EXPECT_EQ(text("currentline"), "Blogic Enable = 1\nLogic Starting Position = 61063\n\n"
                                   "Logic Ending Position = 61171\n\n"
                                   "IF VAR 1304 > 100 AND VAR 7 = VAR 1711  THEN VAR 24 = 1  ELSE VAR 24 = 0 \n"
                                   "IF VAR 1304 > 100 THEN VAR 24 = 1 \n");
    // The box holds bytes in decimal, each followed by an asterisk.
    EXPECT_TRUE(text("compiledat").startsWith("5*1*57*5*1*238*135*238*243*"));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    click("pdata");
    ASSERT_EQ(printed.size(), 2);
    EXPECT_TRUE(printed[1].startsWith("Blogic Enable = 1"));

    // Only the save is checked; the picture lands beside the test program.
    const QImage shot = w.form()->grab().toImage();
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("blogic-window.png")));
}

TEST_F(BlogicTest, FaultsAndRefusals)
{
    Blogic& w = blogic();
    w.show();
    // No file chosen.
    Dialogs::queueFile(QString());
    click("compile");
    // An empty name is refused before anything goes to the board.
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Bad Filname"});
    EXPECT_TRUE(board->requests().isEmpty());

    // A FIFO or a link to a device is refused at once, for the program and
    // for the global data.
    const QString fifo = homeFile("fifo.txt");
    ASSERT_TRUE(makeFifo(fifo));
    const QString zero = homeFile("zero.txt");
    ASSERT_TRUE(makeDeviceLink(zero));
    // Every pair of button and path is tried, four in all, each with the dialogs cleared so its
    // message stands alone.
    for (const char* button : {"compile", "compileglobal"}) {
        for (const QString& path : {fifo, zero}) {
            Dialogs::clear();
            Dialogs::queueFile(path);
            click(button);
            EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Creation Error  75   Path/File access error: " +
                                                         QFileInfo(path).fileName() + " is not a regular file"});
        }
    }
    EXPECT_TRUE(board->requests().isEmpty());

    // A faulty file writes nothing.
    Dialogs::clear();
    Dialogs::queueFile(writeFile("bad.txt", kProgram + "IF VAR7 > 5 THEN VAR 8 = 1\r\n"));
    click("compile");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Syntax Error Line 4  No Semicolon"});
    EXPECT_TRUE(board->requests().isEmpty());

    // A board that keeps silent: five tries a block, then the failure.
    Dialogs::clear();
    // From here the board answers nothing until the faults are cleared.
    board->inject({boardsim::Fault::Silence, -1, 0, -1});
    w.bmode()->setChecked(true);
    Dialogs::queueFile(writeFile("one.txt", "IF VAR1304 > 100 THEN VAR 24 = 1;\r\n"));
    click("compile");
    // Ten frames: the sixth carries other bytes at offset 5, so after five unanswered tries of one
    // block five more of another go out before the failure.
    EXPECT_EQ(board->requests().size(), 10);
    EXPECT_EQ(board->requests()[5].mid(5, 2), hexBytes("36 FC"));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Download Failed Please Try Again"});

    Dialogs::clear();
    board->clearLog();
    click("view_logic");
    // A view on a silent board makes five tries before its message.
    EXPECT_EQ(board->requests().size(), 5);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Communictations Failed Try Again"});
    board->clearFaults();

    // Clear Program writes the whole area of the ticked mode.
    Dialogs::clear();
    board->clearLog();
    click("clrprogram");
    // Extended mode is still ticked, so the clear writes a hundred frames, the first carrying the
    // bytes checked at offset 4.
    EXPECT_EQ(board->requests().size(), 100);
    EXPECT_EQ(board->requests()[0].mid(4, 3), hexBytes("1E 36 FC"));
    EXPECT_EQ(text("currentline"), "Program Clear Complete !!");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Download 100% Successful"});

    // Working offline: nothing goes out and the listing ends at once.
    Dialogs::clear();
    board->clearLog();
    // Offline, the view sends nothing yet shows the same failure message as a silent board.
    form1().woffline = true;
    click("view_logic");
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Communictations Failed Try Again"});
    form1().woffline = false;
}

TEST_F(BlogicTest, GlobalData)
{
    Blogic& w = blogic();
    w.show();
    // Global mode ticked; the file holds two data lines around a blank one.
    w.gmode()->setChecked(true);
    Dialogs::queueFile(writeFile("glob.txt", "3,1,1304,500;\r\n\r\n4,2,7,9;\r\n"));
    click("compileglobal");
    auto frames = board->requests();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].left(10), hexBytes("05 01 3C 06 06 FA 3F 01 07 E8"));
    EXPECT_EQ(frames[1].left(13), hexBytes("05 01 3C 09 09 07 E8 03 01 05 18 01 F4"));
    // Three blocks in all go out for the two data lines, the count the box reports.
    EXPECT_EQ(text("compiledat"), "Sending  3  of  3  Data Blocks");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Download 100% Successful"});

    Dialogs::clear();
    click("view_global");
    const QString listing = text("currentline");
    EXPECT_TRUE(listing.startsWith("Global Data  "));
    // The listing ends with the enable flag, start position and each data line without its
    // semicolon.
    EXPECT_TRUE(listing.endsWith("GLC_ENB = 1\nGLC_STARTPOS = 2024\n\n3,1,1304,500\n4,2,7,9\n")) << listing.toStdString();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    board->clearLog();
    click("clrglobal");
    // Clearing global data also writes a hundred frames; the view after it lists no data lines.
    EXPECT_EQ(board->requests().size(), 100);
    EXPECT_EQ(text("currentline"), "Program Clear Complete !!");
    click("view_global");
    EXPECT_TRUE(text("currentline").endsWith("GLC_STARTPOS = 2024\n\n"));
}

TEST_F(BlogicTest, EditorStartsWithoutAShell)
{
    // The configured editor is a program and its arguments, never a shell
    // line: the ";" below is an argument, not a second command.
    const QString marker = homeFile("marker");
    qputenv("TOLVANEX_EDITOR", QByteArray("/bin/true; touch ") + marker.toLocal8Bit());
    // The value is split on whitespace into a program and its arguments, so the semicolon stays
    // part of the first word.
    EXPECT_EQ(Blogic::editorCommand(), QStringList({"/bin/true;", "touch", marker}));
    blogic().show();
    // No program named with the semicolon can start, so the message names that word and the
    // variable.
    click("notep");
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"The text editor could not be started: \"/bin/true;\", named by TOLVANEX_EDITOR. Set "
                          "TOLVANEX_EDITOR to the editor to use (a program and its arguments)."});
    qputenv("TOLVANEX_EDITOR", "/bin/true");
    Dialogs::clear();
    click("notep");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    // Events are pumped so a started process has time to run; the marker still missing shows touch
    // never ran.
    pumpEvents(50);
    EXPECT_FALSE(QFile::exists(marker));

    // No setting and none of the usual editors on the path: the message
    // names those it looked for and the setting.
    qunsetenv("TOLVANEX_EDITOR");
    const QByteArray path = qgetenv("PATH");
    // With the path pointed at the test home none of the usual editors is found; the path is
    // restored right after the click, before any check.
    qputenv("PATH", home().toLocal8Bit());
    Dialogs::clear();
    click("notep");
    qputenv("PATH", path);
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"The text editor could not be started: none of notepad.exe, notepad, gedit, "
                          "gnome-text-editor, kate, mousepad, pluma, xed, leafpad was found. Set TOLVANEX_EDITOR to "
                          "the editor to use (a program and its arguments)."});
}
