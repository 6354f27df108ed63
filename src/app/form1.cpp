#include "app/form1.h"

#include "app/openjob.h"
#include "app/scaling.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/ending.h"
#include "common/filelistbox.h"
#include "common/format.h"
#include "common/numtext.h"
#include "common/programfolder.h"
#include "common/showtext.h"
#include "common/statuspanel.h"
#include "common/userfile.h"
#include "common/wait.h"
#include "seeddb/seeddb.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace tvx {

QString ProgramVersion::text()
{
    return QString::number(major) + u'.' + QString::number(minor) + u'.' + QString::number(revision);
}

namespace {
bool g_startupOnLoad = true;
int g_workWidthTwips = 0;
int g_workHeightTwips = 0;

// Twips per pixel of a 96-dpi desktop.
constexpr int kTwipsPerPixel = 15;

// Status-bar panel keys, panels 1..8.
const char* const kPanelKeys[8] = {"constat",     "comstat", "bastat",  "filestat",
                                   "versionstat", "baud",    "comport", "alarmstate"};
const char* const kPanelTips[8] = {"Connection Status", "Communications Status",
                                   "Time and Date",     "Board File Name",
                                   "Board Version",     "Baud Rate",
                                   "Com Port",          "Alarm State"};
} // namespace

struct Form1::Ui {
    QMainWindow* window = nullptr;
    QLabel* version = nullptr;
    QLabel* combox = nullptr;
    QLabel* linestat = nullptr;
    QLineEdit* updatestat = nullptr;
    QLineEdit* addressbox = nullptr;
    StatusPanel* panels[8] = {};
    FileListBox* jobfile = nullptr;
    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr;
    QToolBar* Toolbar1 = nullptr;
};

// The moment of a press that waits for the line: the link, the job and the
// board file it addresses.
Form1::Form1() : Window(QString::fromLatin1(kName))
{
    command::setMomentPart(
        moment::kLink, [this] { return QString::number(form6().connection()) + QLatin1Char(' ') + QString::number(online); },
        QStringLiteral("The Link Was Hung Up, Lost Or Connected Anew While It Waited For The Link"));
    command::setMomentPart(
        moment::kJob, [this] { return jobstat ? openjob().jobpath : QString(); },
        QStringLiteral("The Job Was Closed Or Another Job Was Opened While It Waited For The Link"));
    command::setMomentPart(
        moment::kBoardFile, [this] { return boardFileOpen() ? boardFilePath_ : QString(); },
        QStringLiteral("Another Board File Was Opened While It Waited For The Link"));
}

Form1::~Form1()
{
    for (const char* key : {moment::kLink, moment::kJob, moment::kBoardFile})
        command::setMomentPart(key, {}, {});
    delete ui_;
}

void Form1::setStartupOnLoad(bool on)
{
    g_startupOnLoad = on;
}

void Form1::setWorkAreaTwips(int w, int h)
{
    g_workWidthTwips = w;
    g_workHeightTwips = h;
}

namespace {
ShellSteps& shell()
{
    static ShellSteps s;
    return s;
}
template <class F, class... A> auto step(const F& f, A&&... a)
{
    using R = decltype(f(std::forward<A>(a)...));
    if (!f)
        return R();
    return f(std::forward<A>(a)...);
}
} // namespace

void Form1::installShell(ShellSteps steps)
{
    shell() = std::move(steps);
}

void Form1::installLinkHost()
{
    setLinkHost([]() -> LinkHost* { return &form1(); });
}

QString Form1::kJobClosedCaption()
{
    return QStringLiteral(" Kestrix System Programing Software  Version:") + ProgramVersion::text();
}

QWidget* Form1::createForm()
{
    ui_ = new Ui;
    auto* w = new QMainWindow;
    ui_->window = w;
    w->setWindowTitle(QStringLiteral("Tolvanex  Installation and Setup Program"));

    step(shell().buildMenus, w);
    step(shell().registerOpeners);

    ui_->Toolbar1 = w->addToolBar(QStringLiteral("Toolbar1"));
    ui_->Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    ui_->Toolbar1->setMovable(false);

    auto* central = new QWidget;
    auto* outer = new QVBoxLayout(central);
    outer->setContentsMargins(4, 4, 4, 4);

    // The status labels other windows write.
    auto* strip = new QHBoxLayout;
    ui_->linestat = new QLabel(QStringLiteral("OFF LINE"));
    ui_->linestat->setObjectName(QStringLiteral("linestat"));
    ui_->linestat->setToolTip(QStringLiteral("Connection Status"));
    ui_->combox = new QLabel(QStringLiteral("Communications Status"));
    ui_->combox->setObjectName(QStringLiteral("combox"));
    ui_->combox->setToolTip(QStringLiteral("Commuications Status"));
    ui_->combox->setMinimumWidth(260);
    ui_->updatestat = new QLineEdit(QStringLiteral("OFF"));
    ui_->updatestat->setObjectName(QStringLiteral("updatestat"));
    ui_->updatestat->setToolTip(QStringLiteral("Auto Update Status"));
    ui_->updatestat->setMaximumWidth(50);
    ui_->addressbox = new QLineEdit;
    ui_->addressbox->setObjectName(QStringLiteral("addressbox"));
    ui_->addressbox->setToolTip(QStringLiteral("Board Address"));
    ui_->addressbox->setMaximumWidth(60);
    ui_->version = new QLabel(QStringLiteral("0"));
    ui_->version->setObjectName(QStringLiteral("version"));
    ui_->version->setToolTip(QStringLiteral("Board Version"));
    ui_->version->hide();
    strip->addWidget(ui_->linestat);
    strip->addWidget(ui_->combox, 1);
    strip->addWidget(ui_->updatestat);
    strip->addWidget(ui_->addressbox);
    strip->addWidget(ui_->version);
    outer->addLayout(strip);

    auto* body = new QHBoxLayout;
    ui_->jobfile = new FileListBox;
    ui_->jobfile->setObjectName(QStringLiteral("jobfile"));
    ui_->jobfile->setToolTip(QStringLiteral("Change Board file "));
    ui_->jobfile->setPattern(QStringLiteral("*.KVL"));
    ui_->jobfile->setMaximumWidth(160);
    ui_->Image1 = new QLabel;
    ui_->Image1->setObjectName(QStringLiteral("Image1"));
    ui_->Image1->setScaledContents(true);
    ui_->Image1->setMinimumSize(200, 150);
    body->addWidget(ui_->jobfile);
    body->addWidget(ui_->Image1, 1);
    outer->addLayout(body, 1);
    w->setCentralWidget(central);
    ui_->Image1->setPixmap(readUserPicture(inProgramFolder(QStringLiteral("background.png"))));

    // The status bar of eight panels.
    QStatusBar* sb = w->statusBar();
    sb->setObjectName(QStringLiteral("mainstat"));
    sb->setSizeGripEnabled(false);
    // Widths that leave room for all eight at the default window width; the
    // communications panel takes what is left over.
    static const int kWidth[8] = {110, 150, 150, 110, 90, 60, 50, 28};
    for (int i = 0; i < 8; ++i) {
        auto* p = new StatusPanel(kWidth[i], QString::fromLatin1(kPanelTips[i]));
        p->setObjectName(QString::fromLatin1(kPanelKeys[i]));
        sb->addPermanentWidget(p, i == 1 ? 3 : 0);
        ui_->panels[i] = p;
    }
    ui_->panels[0]->setPanelText(QStringLiteral("Status: Offline"));
    ui_->panels[4]->setPanelText(QStringLiteral("Version:"));

    ui_->Timer1 = new QTimer(w);
    ui_->Timer1->setObjectName(QStringLiteral("Timer1"));
    ui_->Timer1->setInterval(realMs(2000));
    connect(ui_->Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });

    step(shell().buildToolbar, ui_->Toolbar1, ui_->jobfile);
    w->resize(900, 640);
    return w;
}

void Form1::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

// ---------------------------------------------------------------------------
// Shared controls and their change handlers

void Form1::setCombox(const QString& text)
{
    load();
    showText(ui_->combox, text);
    // While a send waits for the line, or reads first, panel 2 keeps
    // saying so.
    ui_->panels[1]->setPanelText(sendWaiting_ ? kSendWaits : !sendReading_.isEmpty() ? sendReading_ : text);
}

void Form1::showSendReading(const QString& text)
{
    sendReading_ = text;
    if (!text.isEmpty())
        setPanel(2, text);
}
QString Form1::combox()
{
    load();
    return ui_->combox->text();
}

void Form1::setLinestat(const QString& text)
{
    load();
    showText(ui_->linestat, text);
    ui_->panels[0]->setPanelText(QStringLiteral("Status: ") + text);
}
QString Form1::linestat()
{
    load();
    return ui_->linestat->text();
}

void Form1::setVersion(const QString& text)
{
    load();
    // The board version is always shown with at least three digits.
    const QString v = fmt(numval(text), u"000");
    showText(ui_->version, v);
    ui_->panels[4]->setPanelText(QStringLiteral("Version: ") + v);
    // The sensor set-up the scaling reads is laid out by version.
    sensors::follow();
}
QString Form1::version()
{
    load();
    return ui_->version->text();
}
double Form1::versionValue()
{
    return numval(version());
}

void Form1::setUpdatestat(const QString& text)
{
    load();
    showText(ui_->updatestat, text);
}
QString Form1::updatestat()
{
    load();
    return ui_->updatestat->text();
}
void Form1::setAddressbox(const QString& text)
{
    load();
    showText(ui_->addressbox, text);
}
QString Form1::addressbox()
{
    load();
    return ui_->addressbox->text();
}

void Form1::setPanel(int panel, const QString& text)
{
    if (panel < 1 || panel > 8)
        return;
    load();
    ui_->panels[panel - 1]->setPanelText(text);
}

QString Form1::panel(int panel)
{
    if (panel < 1 || panel > 8)
        return {};
    load();
    return ui_->panels[panel - 1]->panelText();
}

void Form1::setAlarmPicture(bool alarm)
{
    load();
    alarmShown_ = alarm;
    const QString file =
        inProgramFolder(alarm ? QStringLiteral("alarm1.png") : QStringLiteral("alarm_ok.png"));
    ui_->panels[7]->setPixmap(readUserPicture(file));
    ui_->panels[7]->setProperty("picture", alarm ? QStringLiteral("alarm1") : QStringLiteral("alarm_ok"));
}

void Form1::setCaption(const QString& text)
{
    load();
    ui_->window->setWindowTitle(text);
}
QString Form1::caption()
{
    load();
    return ui_->window->windowTitle();
}
FileListBox* Form1::jobfile()
{
    load();
    return ui_->jobfile;
}
QTimer* Form1::Timer1()
{
    load();
    return ui_->Timer1;
}
QToolBar* Form1::Toolbar1()
{
    load();
    return ui_->Toolbar1;
}
QMainWindow* Form1::mainWindow()
{
    load();
    return ui_->window;
}

// ---------------------------------------------------------------------------
// Start-up

void Form1::Form_Load()
{
    // Code still unwinding at the end of the run may touch the main window's
    // controls after its close box took them: that never starts the program
    // over.
    if (g_startupOnLoad && !ended_)
        startup();
}

void Form1::startup()
{
    QMainWindow* w = mainWindow();

    // Size the window to the desktop's work area.
    int widthTw = g_workWidthTwips, heightTw = g_workHeightTwips;
    QRect area(0, 0, 1024, 768);
    if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (widthTw <= 0)
        widthTw = area.width() * kTwipsPerPixel;
    if (heightTw <= 0)
        heightTw = area.height() * kTwipsPerPixel;
    // The work area holds the window with its frame.
    const QMargins frame = frameMargins(w);
    w->resize(widthTw / kTwipsPerPixel - frame.left() - frame.right(),
              heightTw / kTwipsPerPixel - frame.top() - frame.bottom());
    w->move(area.x() + std::max(0, area.width() - w->width() - frame.left() - frame.right()), area.y());
    if (widthTw < 10580)
        Dialogs::message(QStringLiteral("Screen Resolution Must be 800 X 600 or Greater !!"), MsgButtons::Ok,
                         MsgIcon::Critical);

    prepareProgramFolder();
    // A new folder also gets the seed database both programs read. Without
    // it the programs go on as before: the seed tables are simply missing.
    createSeedDatabase(inProgramFolder(QStringLiteral("plist.mdb")));
    ui_->Image1->setPixmap(readUserPicture(inProgramFolder(QStringLiteral("background.png"))));
    iconpath = inProgramFolder(QStringLiteral("icon.png"));
    applyProgramIcon(w);
    setVersion(QStringLiteral("0"));

    // Splash for 4 seconds, events going on meanwhile.
    step(shell().showSplash);
    Wait(4);
    step(shell().closeSplash);

    w->show();
    ui_->Timer1->start();
    jobstat = 0;
    sysmode = 0;
    online = 0;
    qconflg = true;

    if (step(shell().readPasswords))
        step(shell().showLogin);
    else
        step(shell().showConnection);
}

// ---------------------------------------------------------------------------
// Exit

bool Form1::exitQuestion()
{
    return Dialogs::message(QStringLiteral("Exit-are you sure?"), MsgButtons::YesNo, MsgIcon::Question) ==
           Answer::Yes;
}

bool Form1::Form_QueryUnload(UnloadMode)
{
    if (ended_)
        return true;
    if (!exitQuestion())
        return false;
    exitAnswered_ = true;
    {
        // No poll comes between the answer and the end, also while the
        // gateway's pass-through is switched off.
        const Form6::Hold hold(form6());
        form6().closeLinks(true);
    }
    closeBoardFile();
    endProgram();
    return true;
}

void Form1::mnuexit_Click()
{
    if (!exitQuestion())
        return;
    exitAnswered_ = true;
    closeBoardFile();
    // Ends at once: the serial port is closed, but the gateway's
    // pass-through is not switched off and the TCP client is left as it is.
    form6().closeLinks(false);
    endProgram();
}

void Form1::endProgram()
{
    ended_ = true;
    // Whatever is still below on the stack (a poll waiting for the board's
    // reply, a message box, a modal window) unwinds at once and does nothing
    // more: waits return, no frame is sent and no box is shown.
    setProgramEnding(true);
    command::dropAll();
    if (ui_) {
        ui_->Timer1->stop();
        ui_->window->hide();
    }
    // Ends every running event loop without closing the windows (closing
    // one may be refused, and would only load it again for the code that
    // is still unwinding). With no loop running yet the caller sees ended().
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

} // namespace tvx
