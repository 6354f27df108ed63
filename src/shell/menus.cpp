/*
 * Builds the main window's menu bar from a fixed tree of item names and captions, and routes item
 * clicks and five Alt hot keys to their actions. A click goes through click, which runs Exit, and
 * Hangup while the line is not held, at once, and queues every other item through command::run
 * with its caption and the parts of the moment it needs. The queued call reaches clickNow, which
 * either opens a window after an access check from the kSimple table or handles the job and link
 * items itself. Hot keys take the same queued path from an application-wide event filter through
 * hotKey to hotKeyNow.
 */
#include "shell/menus.h"

#include "app/access.h"
#include "app/form1.h"
#include "app/qa.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "link/form6.h"
#include "shell/startup.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <map>

namespace tvx::menus {

namespace {

// One menu entry: name is its object name and the key used by click, kSimple and needsOf; caption
// marks its access key with '&'.
struct Item {
    const char* name;
    const char* caption;
};

// A top-level menu: its object name, caption and entries in display order.
struct Menu {
    const char* name;
    const char* caption;
    std::vector<Item> items;
};

const std::vector<Menu>& tree()
{
    // Built once on first call and shared by build and captionOf.
    static const std::vector<Menu> t = {
        {"mnufile",
         "&File",
         {{"mnunew", "&New Job"},
          {"mnuopen", "&Open Job"},
          {"mnuedit", "E&dit Job"},
          {"mnuprint", "&Print Job"},
          {"mnuclose", "&Close Job"},
          {"mnusav", "&Save Job"},
          {"mnupassords", "Pass&words"},
          {"mnufexit", "&Exit"}}},
        {"mnuprogram",
         "&Program",
         {{"mnutolvanex", "Zentrova Setup"},
          {"mnulightcntrl", "Time Schedu&les"},
          {"mnutemp", "&Setpoint Setup"},
          {"mnuspunocc", "Setpoint Range"},
          {"mnupointassign", "Input/Output Titles"},
          {"mnuholsch", "&Holiday Schedule"},
          {"mnuleadlag", "Timed Overrides"},
          {"mnusensesetup", "Sensor Setup"},
          {"mnuglobal", "&Global I/0 Setup"},
          {"mnuhismode", "Histor&y Mode"},
          {"mnuprogtimdat", "&Time/Date"}}},
        {"mnustatus", "&Status", {{"mnuIo", "&Board Status"}}},
        {"mnunewgraphic", "&Graphics", {{"mnugraphic", "Graphic View"}}},
        {"mnualarms", "&Alarms", {{"mnualrm", "&Temperature Alarms"}}},
        {"mnuhistory",
         "&History",
         {{"mnudownload", "Retrieve History Data To File"}, {"mnuabout", "About Zentrova Software"}}},
        {"mnucomm",
         "&Communications",
         {{"mnuconnectl", "Connect "},
          {"mnudl", "Send File Data To Controller"},
          {"mnuupload", "Retrieve Controller Data To File"},
          {"mnuhangup", "Hangup"}}},
    };
    return t;
}

// Items that only check access and then open one window.
struct Simple {
    const char* item;
    Way way;
    const char* window;
};
// Each row is the item name, the access way mayOpen checks, and the window name handed to open;
// for example "mnuholsch" opens "holiday" under Way::Holiday. clickNow tries this table first, so
// an item listed here never reaches its if-chain.
const Simple kSimple[] = {
    {"mnutolvanex", Way::ZentrovaSetup, "tolvanex"},     {"mnulightcntrl", Way::TimeSchedules, "litecontrol"},
    {"mnutemp", Way::SetpointSetup, "setpoint"},         {"mnuspunocc", Way::SetpointRange, "reset"},
    {"mnupointassign", Way::Titles, "assignpoint"},      {"mnuholsch", Way::Holiday, "holiday"},
    {"mnuleadlag", Way::TimedOverrides, "leadlag"},      {"mnusensesetup", Way::SensorSetup, "iosetup"},
    {"mnuglobal", Way::GlobalSetup, "globalcomm"},       {"mnuhismode", Way::HistoryMode, "hismode"},
    {"mnuprogtimdat", Way::TimeDate, "timedate"},        {"mnuIo", Way::BoardStatus, "dostat"},
    {"mnugraphic", Way::GraphicView, "graphic"},         {"mnualrm", Way::TemperatureAlarms, "alarm"},
    {"mnudownload", Way::RetrieveHistory, "histupload"},
};

// Clearing sysmode and jobstat to 0 is what the New Job and Print Job checks in clickNow read as
// no job open.
void closeJob()
{
    Form1& f = form1();
    startup::closeBoardFile();
    f.setCaption(Form1::kJobClosedCaption());
    f.sysmode = 0;
    f.jobstat = 0;
    command::momentChanged();
}

// Hangs up the links, then marks the main window offline and shows "OFF LINE".
void disconnect()
{
    Form1& f = form1();
    startup::hangupLinks();
    f.setOnline(false);
    f.setLinestat(QStringLiteral("OFF LINE"));
}

// Catches the Alt hot keys before the menu bar's own access keys.
class HotKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // ShortcutOverride is accepted as well, so that the menu bar's shortcut handling does not
        // take these keys first.
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        // Only keys aimed at widgets of the loaded main window are caught; other windows keep
        // their own Alt keys.
        if (!w || !form1().isLoaded() || w->window() != form1().mainWindow())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // The modifiers must be exactly Alt: Alt+Shift+D passes through untouched.
        if (key->modifiers() != Qt::AltModifier)
            return false;
        switch (key->key()) {
        case Qt::Key_D:
        case Qt::Key_L:
        case Qt::Key_P:
        case Qt::Key_M:
        case Qt::Key_T:
            break;
        default:
            return false;
        }
        event->accept();
        // Both event types are swallowed, but hotKey runs only for the KeyPress, so one press
        // opens one window.
        if (event->type() == QEvent::KeyPress)
            hotKey(key);
        return true;
    }
};

} // namespace

void build(QMainWindow* window)
{
    QMenuBar* bar = window->menuBar();
    // Clearing first lets build run again without duplicating menus.
    bar->clear();
    for (const Menu& m : tree()) {
        QMenu* menu = bar->addMenu(QString::fromLatin1(m.caption));
        menu->setObjectName(QString::fromLatin1(m.name));
        for (const Item& it : m.items) {
            QAction* a = menu->addAction(QString::fromLatin1(it.caption));
            const QString name = QString::fromLatin1(it.name);
            a->setObjectName(name);
            // The item name is captured by value; with the action as context, the connection ends
            // when the action is destroyed.
            QObject::connect(a, &QAction::triggered, a, [name] { click(name); });
        }
    }
    // The filter is installed once per process however often build runs; qApp owns it.
    static HotKeyFilter* filter = nullptr;
    if (!filter) {
        filter = new HotKeyFilter(qApp);
        qApp->installEventFilter(filter);
    }
}

namespace {

// Each key first checks its own access way; only D and L also clear udstop before opening.
void hotKeyNow(int key)
{
    Form1& f = form1();
    switch (key) {
    case Qt::Key_D:
        if (mayOpen(Way::KeyDebug)) {
            f.udstop = false;
            open(QStringLiteral("debugform"));
        }
        return;
    case Qt::Key_L:
        if (mayOpen(Way::KeyLogic)) {
            f.udstop = false;
            open(QStringLiteral("blogic"));
        }
        return;
    case Qt::Key_P:
        if (mayOpen(Way::KeyPushbutton))
            open(QStringLiteral("pboverride"));
        return;
    case Qt::Key_M:
        if (mayOpen(Way::KeyManual))
            open(QStringLiteral("Manual"));
        return;
    case Qt::Key_T:
        if (mayOpen(Way::KeyTimedOverride))
            open(QStringLiteral("timeoverride"));
        return;
    default:
        return;
    }
}

void clickNow(const QString& item)
{
    Form1& f = form1();
    // A refused access still ends the click here, since the item is not sought further down.
    for (const Simple& s : kSimple) {
        if (item == QLatin1String(s.item)) {
            if (mayOpen(s.way))
                open(QString::fromLatin1(s.window));
            return;
        }
    }

    if (item == u"mnunew") {
        if (f.jobstat == 1) {
            Dialogs::message(QStringLiteral("Job File Already Open"));
            return;
        }
        // Job mode starts here, before the level check, as the System Setup
        // window expects.
        f.sysmode = 1;
        // sysmode and qcount are set even when mayOpen then refuses New Job.
        qa().qcount = 1;
        if (mayOpen(Way::NewJob))
            open(QStringLiteral("Q_A"));
    } else if (item == u"mnuopen") {
        if (!mayOpen(Way::OpenJob))
            return;
        // Opening a job clears qconflg and drops the links before the openjob window shows.
        f.qconflg = false;
        disconnect();
        open(QStringLiteral("openjob"));
    } else if (item == u"mnuedit") {
        // Edit Job closes any open job first, with no access check.
        closeJob();
        open(QStringLiteral("Jobedit"));
    } else if (item == u"mnuprint") {
        // Print needs job mode, sysmode 1, which New Job sets and closeJob clears.
        if (f.sysmode != 1) {
            Dialogs::message(QStringLiteral("You Must Have Job File Open to Access this Window !"),
                             MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
        open(QStringLiteral("printjob"));
    } else if (item == u"mnuclose") {
        closeJob();
    } else if (item == u"mnusav") {
        startup::saveJob();
    } else if (item == u"mnupassords") {
        open(QStringLiteral("login:passwords"));
    } else if (item == u"mnufexit") {
        f.mnuexit_Click();
    } else if (item == u"mnuabout") {
        open(QStringLiteral("frmAbout"));
    } else if (item == u"mnuconnectl") {
        // flush is cleared before the access check, so it is reset even when Connect is refused.
        form6().flush = 0;
        if (mayOpen(Way::Connect))
            open(QStringLiteral("comm"));
    } else if (item == u"mnudl" || item == u"mnuupload") {
        // Send and Retrieve share one path, differing only in access way and the window name's
        // suffix.
        const bool send = item == u"mnudl";
        if (!mayOpen(send ? Way::SendData : Way::RetrieveData))
            return;
        // The line status shows "ON LINE" once access is granted, before the transfer window
        // opens.
        f.setLinestat(QStringLiteral("ON LINE"));
        open(send ? QStringLiteral("dwnload:send") : QStringLiteral("dwnload:retrieve"));
    } else if (item == u"mnuhangup") {
        // woffline is cleared before the links are hung up.
        f.woffline = false;
        disconnect();
    }
}

// The caption of a menu item as the user reads it ("Setpoint Setup").
QString captionOf(const QString& item)
{
    // The first item with a matching name wins; '&' is removed, so "Pass&words" gives "Passwords";
    // an unknown name gives an empty caption.
    for (const Menu& m : tree())
        for (const Item& it : m.items)
            if (item == QLatin1String(it.name))
                return QString::fromLatin1(it.caption).remove(QLatin1Char('&'));
    return {};
}

// The parts of the moment of its press an item needs once it may run: one
// that works on the job or its board file needs no link, one that chooses a
// job, hangs up or shows no board needs none. Every other item opens a
// window for the board or talks to it: every part.
std::vector<std::string> needsOf(const QString& item)
{
    if (item == u"mnuhangup" || item == u"mnuopen" || item == u"mnunew" || item == u"mnuabout" ||
        item == u"mnupassords")
        return {command::kNoPart};
    if (item == u"mnuclose" || item == u"mnuedit")
        return {moment::kJob};
    if (item == u"mnusav" || item == u"mnuprint")
        return {moment::kJob, moment::kBoardFile};
    // Items such as "mnuIo" or "mnuconnectl" fall through to here.
    return {};
}

} // namespace

// Takes the same five keys as the filter; any other key, or other modifiers, returns false so the
// caller can pass the event on.
bool hotKey(const QKeyEvent* event)
{
    if (event->modifiers() != Qt::AltModifier)
        return false;
    const int key = event->key();
    switch (key) {
    case Qt::Key_D:
    case Qt::Key_L:
    case Qt::Key_P:
    case Qt::Key_M:
    case Qt::Key_T:
        // Every key opens a window: once the line is free.
        command::run([key] { hotKeyNow(key); }, {},
                     {QStringLiteral("Alt+") + QChar(char16_t(key)), QStringLiteral("key:") + QString::number(key), {}});
        // true means the key was taken, although the window opens only when command::run gets to
        // it.
        return true;
    default:
        return false;
    }
}

void click(const QString& item)
{
    // Exit acts at once, whatever runs, and so does Hangup unless a long
    // operation (a firmware update, a logic download, a retrieval) holds the
    // line: that is never cut short, so the hang-up waits for its end. Every
    // other item opens a window or works on the job, once the line is free.
    if (item == u"mnufexit" || (item == u"mnuhangup" && !form6().held())) {
        // Runs at once, outside command::run's queue.
        clickNow(item);
        return;
    }
    // The queued command carries the item's plain caption, "menu:" plus the item name, and its
    // needs from needsOf.
    command::run([item] { clickNow(item); }, {}, {captionOf(item), QStringLiteral("menu:") + item, {}, needsOf(item)});
}

} // namespace tvx::menus
