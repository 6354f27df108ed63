#include "app/refresh.h"

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "common/buttonface.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace tvx {

namespace refresh {

namespace {
constexpr int kRed = 255;
constexpr int kGreen = 65280;

void setColor(QAbstractButton* b, int color)
{
    b->setProperty("BackColor", color);
    setButtonFace(b, color == kRed ? QColor(255, 0, 0) : QColor(0, 255, 0));
}

std::map<QString, std::function<void()>>& specials()
{
    static std::map<QString, std::function<void()>> m;
    return m;
}

std::map<QString, std::function<void()>>& sendSteps()
{
    static std::map<QString, std::function<void()>> m;
    return m;
}
} // namespace

void markBusy(QAbstractButton* b)
{
    if (!b)
        return;
    b->setText(QStringLiteral("&Updating"));
    setColor(b, kRed);
}

void markIdle(QAbstractButton* b)
{
    if (b)
        setColor(b, kGreen);
}

int backColor(const QAbstractButton* b)
{
    return b ? b->property("BackColor").toInt() : 0;
}

void setSpecialStep(const QString& window, std::function<void()> step)
{
    specials()[window] = std::move(step);
}
void setSendStep(const QString& window, std::function<void()> send)
{
    sendSteps()[window] = std::move(send);
}
const std::function<void()>* sendStep(const QString& window)
{
    auto it = sendSteps().find(window);
    return it == sendSteps().end() ? nullptr : &it->second;
}

// The windows the refresh reads, in no particular order; the walk goes by
// load order.
struct Row {
    const char* window;
    std::vector<const char*> reads;
    bool visibleOnly = false; // read only while the window is shown
    bool lockSaveall = false; // saveall disabled while reading
    bool enableAfter = false; // the window is enabled after its reads
};

const std::vector<Row>& rows()
{
    static const std::vector<Row> r = {
        {"daily", {"dsreceive"}},
        {"alarm", {"alreceive"}},
        {"setpoint", {"soreceive"}},
        {"demand", {"lsreceive", "peaksprxd"}},
        {"hismode", {"hmreceive"}},
        {"holiday", {"hsreceive"}},
        {"iosetup", {"ioreceive"}, true},
        {"kwh_int", {"kwhreceive"}},
        {"leadlag", {"llreceive"}},
        {"litecontrol", {"lsreceive"}, false, true},
        {"locking", {"olreceive"}},
        {"pboverride", {"pbreceive"}},
        {"reset", {"rstreceive"}},
        {"timeoverride", {"timoreceive"}},
        {"analogout", {"aoreceive"}, true},
        {"globalcomm", {"gsreceive"}},
        {"assignpoint", {"readpa"}},
        {"didoalarms", {"didoreceive"}},
        {"alarmstat", {"getalmstatus", "getalarmtimestamp"}, false, false, true},
        {"Manual", {"actionreceive", "oireceive"}},
    };
    return r;
}

const Row* rowOf(const QString& name)
{
    for (const Row& r : rows())
        if (name == QLatin1String(r.window))
            return &r;
    return nullptr;
}

} // namespace refresh

namespace {

void readDataSetWindow(DataSetWindow& w, const refresh::Row& row)
{
    Form1& f = form1();
    QAbstractButton* saveall =
        row.lockSaveall ? w.control<QAbstractButton>(QStringLiteral("saveall")) : nullptr;
    if (saveall)
        saveall->setEnabled(false);
    QAbstractButton* exit = w.exitButton();
    refresh::markBusy(exit);
    if (!row.visibleOnly || w.isVisible())
        for (const char* r : row.reads)
            w.run(QString::fromLatin1(r));
    // The read may have unloaded the window (an error, a close meanwhile).
    if (!w.isLoaded())
        return;
    if (row.enableAfter)
        w.form()->setEnabled(true);
    exit = w.exitButton();
    refresh::markIdle(exit);
    if (saveall && w.isLoaded())
        w.control<QAbstractButton>(QStringLiteral("saveall"))->setEnabled(true);
    f.updone = false;
    if (exit)
        exit->setText(QStringLiteral("&Exit"));
    // A hidden window whose read gave way stays for the next pass to read.
    if (!w.isVisible() && !form6().gaveWay())
        w.unload();
}

// The heater set-up window: its data travels through the link's heater
// buffer; a pending send is made even while the window is in edit mode.
void readHeater(DataSetWindow& w)
{
    Form1& f = form1();
    f.version_chk();
    // The pass gave way: the next one takes the window up.
    if (!w.isLoaded() || form6().gaveWay())
        return;
    auto button = [&w](const char* name) { return w.control<QAbstractButton>(QString::fromLatin1(name)); };
    if (w.intVariable(QStringLiteral("tolvanexstop")) == 0) {
        button("saveall")->setEnabled(false);
        refresh::markBusy(button("exitall"));
        form6().tvxreceive();
        if (!w.isLoaded())
            return;
        const bool gaveWay = form6().gaveWay();
        if (!gaveWay)
            w.run(QStringLiteral("tvxdisplay"));
        refresh::markIdle(button("exitall"));
        button("saveall")->setEnabled(true);
        f.updone = false;
        button("exitall")->setText(QStringLiteral("&Exit"));
        // A pending send waits for the next pass, which takes the window up.
        if (gaveWay)
            return;
    }
    if (w.intVariable(QStringLiteral("tvxsendflg")) != 0 && w.hasRoutine(QStringLiteral("tvxsendcheck")))
        w.run(QStringLiteral("tvxsendcheck"));
    // What the window shows was read over another connection: none of it
    // goes until the board reached now has been read. A pass that gives way
    // leaves the send to the next one.
    if (w.isLoaded() && w.intVariable(QStringLiteral("tvxsendflg")) != 0 &&
        w.hasRoutine(QStringLiteral("tvxreadtaken")) && w.intVariable(QStringLiteral("tvxreadfirst")) != 0) {
        refresh::markBusy(button("exitall"));
        form6().tvxreceive();
        if (!w.isLoaded())
            return;
        refresh::markIdle(button("exitall"));
        button("exitall")->setText(QStringLiteral("&Exit"));
        if (form6().gaveWay())
            return;
        w.run(form6().failed() ? QStringLiteral("tvxreadfailed") : QStringLiteral("tvxreadtaken"));
    }
    if (w.isLoaded() && w.intVariable(QStringLiteral("tvxsendflg")) != 0) {
        form6().tvxload();
        w.setIntVariable(QStringLiteral("tvxsendflg"), 0);
        if (form6().failed()) {
            // The board did not take the heater data: the window stays in
            // edit mode so that the user can send again.
            Dialogs::message(QStringLiteral("Data Transfer Failed Please Try Again!"), MsgButtons::Ok,
                             MsgIcon::Critical);
            if (w.isLoaded() && !w.isVisible())
                w.unload();
            return;
        }
        if (!w.isLoaded())
            return;
        button("saveall")->setText(QStringLiteral("Edit"));
        if (QWidget* frame = w.control<QWidget>(QStringLiteral("cframe")))
            frame->setEnabled(false);
        w.setIntVariable(QStringLiteral("tolvanexstop"), 0);
    }
    if (!w.isVisible())
        w.unload();
}

} // namespace

void Form1::Timer1_Timer()
{
    // Never a pass inside a pass, nor while another exchange waits for its
    // reply or a box waits for the user: the tick is skipped and the next
    // one tries again.
    if (refreshRunning_ || !form6().mayPoll())
        return;
    autoupdate();
    updone = false;
}

void Form1::autoupdate()
{
    if (woffline)
        udstop = false;
    // No pass while no board file is open or the open one names no board.
    if (online != 1 || !udstop || !boardFileOpen() || !frameHeader().unaddressedFile.isEmpty()) {
        tvx::doEvents();
        updone = false;
        return;
    }
    refreshRunning_ = true;
    // The pass gives way to what the user starts meanwhile, before a window
    // or at its next exchange; each window is a step, and the next pass
    // starts at the window it gave way in, which it reads before it gives
    // way again.
    Form6::Poll poll(form6());
    Form6::Steps steps(form6(), QStringLiteral("refresh"), frameHeader().address);
    steps.giveWayBetweenSteps();
    form6().flush = 0;
    updone = true;
    try {
        // The walk goes by a copy of the loaded windows in load order; a
        // window unloaded meanwhile is passed over.
        const std::vector<Window*> windows = WindowRegistry::instance().loadedSnapshot();
        const auto stepOf = [](Window* w) { return reinterpret_cast<std::uintptr_t>(w); };
        if (std::none_of(windows.begin(), windows.end(), [&](Window* w) { return stepOf(w) == steps.owed(); }))
            steps.fromTheStart();
        for (Window* w : windows) {
            if (!w->isLoaded())
                continue;
            steps.step(stepOf(w), [w] {
                const QString name = w->name();
                if (name == u"tolvanex") {
                    if (auto* dsw = dynamic_cast<DataSetWindow*>(w))
                        readHeater(*dsw);
                } else if (auto it = refresh::specials().find(name); it != refresh::specials().end()) {
                    it->second();
                } else if (const refresh::Row* row = refresh::rowOf(name)) {
                    if (auto* dsw = dynamic_cast<DataSetWindow*>(w))
                        readDataSetWindow(*dsw, *row);
                }
            });
            if (steps.stopped())
                break;
        }
    } catch (const RunFailure& e) {
        setCombox(QStringLiteral("Auto Update  ") + QString::number(e.error().number) +
                  QStringLiteral("   ") + e.error().description);
        refreshRunning_ = false;
        return;
    }
    tvx::doEvents();
    updone = false;
    refreshRunning_ = false;
}

} // namespace tvx
