// Send-all: every loaded data-set window is sent to the current board, each
// with its own retries, after the user pressed "Send To Controller".

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/refresh.h"
#include "app/versioncheck.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace tvx {

const QString Form1::kSendWaits = QStringLiteral("Send Waiting For The Link...");
const QString Form1::kSecondSendRefused =
    QStringLiteral("Another Send Is Waiting For The Link: This One Was Not Sent. Press Send Again Once It Is Done");

namespace {

// How send-all sends one window.
struct SendRow {
    const char* window;
    std::vector<const char*> sends; // routines, in order, on every try
    double minVersion = 0;          // below it nothing is sent
    bool systemSave = false;        // a ticked "Send To All Controllers" box sends to every board once
    bool (Form1::*reopen)(FileError*) = nullptr; // records copied back into the window before every try
    bool eventsBefore = false;                   // events processed before every try
    bool eventsAfter = false;                    // events processed once after the window
};

const std::vector<SendRow>& sendRows()
{
    static const std::vector<SendRow> r = {
        {"setpoint", {"soload"}, 0, true},
        {"holiday", {"hsload"}, 0, false, &Form1::openhol, true},
        {"reset", {"rstload"}, 0, true, nullptr, true},
        {"leadlag", {"llload"}},
        {"analogout", {"aoload"}, 6, false, &Form1::openanalogout},
        {"litecontrol", {"litecontorlload"}, 9, true},
        {"alarm", {"alload"}},
        {"kwh_int", {"kwhload"}},
        {"demand", {"lsload"}},
        {"pboverride", {"pbload"}},
        {"locking", {"olload"}},
        {"iosetup", {"ioload"}, 9},
        {"hismode", {"hmload"}, 0, true},
        {"timeoverride", {"timoload"}},
        {"globalcomm", {"gsload"}},
        {"assignpoint", {"sendpa"}},
        {"didoalarms", {"didoload"}, 0, false, nullptr, false, true},
    };
    return r;
}

const SendRow* sendRowOf(const QString& name)
{
    for (const SendRow& r : sendRows())
        if (name == QLatin1String(r.window))
            return &r;
    return nullptr;
}

bool linkFailed()
{
    return form6().failed();
}

} // namespace

bool Form1::refuseSecondSend()
{
    if (online != 1 || !form6().taskWaiting())
        return false;
    Dialogs::message(kSecondSendRefused, MsgButtons::Ok, MsgIcon::Exclamation);
    return true;
}

void Form1::savetoboard()
{
    sendAtPress({}, {});
}

bool Form1::sendAtPress(std::function<void()> first, std::function<void()> done)
{
    Form6& f6 = form6();
    if (f6.idle()) {
        // A press that talks to the board: no poll starts in its pauses.
        command::AsCommand asCommand;
        if (first)
            first();
        sendAllNow();
        if (done)
            done();
        return true;
    }
    // The line is in use (a refresh read of a slow or silent board, a
    // status tick, a long operation): the send waits for it, in view, runs
    // once whatever used it has unwound, and goes to the board of the press
    // or nowhere.
    const QString file = boardFilePath_;
    auto tell = [this] {
        lastSendRan_ = false;
        lastSendFailed_ = true;
        setPanel(2, QStringLiteral("Data Transfer Failure !!"));
        // After Yes to Exit there is nothing to try again.
        if (!exitAnswered_)
            Dialogs::message(QStringLiteral("Nothing Was Sent To The Controller Please Try Again!"), MsgButtons::Ok,
                             MsgIcon::Critical);
    };
    auto notSent = [this, done, tell] {
        sendWaiting_ = false;
        tell();
        udstop = true;
        if (done)
            done();
    };
    auto run = [this, first, done, notSent, file] {
        // The link went down or another board file was opened meanwhile.
        if (online != 1 || boardFilePath_ != file) {
            notSent();
            return;
        }
        sendWaiting_ = false;
        // The exchange before it may have addressed another board (a zone
        // box, a graphic screen's board): the send goes to the current one.
        FrameHeader& h = frameHeader();
        bool ok = false;
        const int a = h.adrs.toInt(&ok);
        if (ok)
            h.address = static_cast<std::uint8_t>(a);
        if (first)
            first();
        sendAllNow();
        if (done)
            done();
    };
    if (!f6.whenIdle(run, notSent)) {
        // Another press already waits for the line: that one goes on as it
        // was, and this one is not sent.
        Dialogs::message(kSecondSendRefused, MsgButtons::Ok, MsgIcon::Exclamation);
        if (done)
            done();
        return false;
    }
    udstop = false;
    sendWaiting_ = true;
    setPanel(2, kSendWaits);
    return false;
}

void Form1::sendRefused(const QString& text)
{
    if (!sendRefusals_.contains(text))
        sendRefusals_.append(text);
    if (collectingRefusals_ == 0) {
        const QStringList told = takeSendRefusals();
        Dialogs::message(told.join(QStringLiteral("\r\n")), MsgButtons::Ok, MsgIcon::Exclamation);
    }
}

QStringList Form1::takeSendRefusals()
{
    QStringList out;
    out.swap(sendRefusals_);
    return out;
}

Form1::CollectRefusals::CollectRefusals()
{
    ++form1().collectingRefusals_;
}

Form1::CollectRefusals::~CollectRefusals()
{
    --form1().collectingRefusals_;
}

void Form1::sendAllNow()
{
    lastSendRan_ = true;
    lastSendRefused_ = false;
    // The press's Send has just read the version (or tried twice).
    const bool versionRead = std::exchange(versionTriedForSend_, false);
    // No board file, or one without a board address: no board to send to.
    if (jobstore::refuseWithoutBoardFile() || jobstore::refuseWithoutBoard()) {
        udstop = true;
        return;
    }
    // A refresh that is reading its first window finishes it first.
    int passes = 0;
    do {
        setPanel(2, QStringLiteral("Screen Refresh In Progress"));
        tvx::doEvents();
        if (++passes >= 100)
            updone = false;
    } while (updone);

    // The firmware check is one of the send's frames: a try of it the board
    // answers late answers into the frames after it.
    Form6& f6 = form6();
    const std::uint64_t doubtsBefore = f6.doubts();
    const auto doubtful = [&f6, doubtsBefore] { return f6.doubts() != doubtsBefore; };

    if (!versionRead) {
        setPanel(2, QStringLiteral("Checking Controller Firmware Version"));
        checkVersionBeforeRun();
    }
    // A set laid out by the firmware goes only to a board that answered its
    // version on this connection: never in the layout of a version nobody
    // read (a new board file's "000").
    const int address = frameHeader().address;
    useAnsweredVersion(address);

    setUpdatestat(QStringLiteral("OFF"));
    sendRetry_ = 0;
    tvx::doEvents();
    sendFailed_ = false;
    // A window whose values are not all the board's sends nothing, and the
    // user is told why once, in place of the failure.
    CollectRefusals collect;
    takeSendRefusals();

    // A set the link called stored while it was certain of every reply: read
    // back at the end when it no longer is (a reply that came late, or one
    // too many, may have been one of its own).
    struct Unsettled {
        DataSetWindow* window;
        std::function<void()> attempt;
        int retries;
        std::function<void()> prepare; // puts the window back on the part sent (a daily page)
        std::function<void()> restore;  // and back as the send left it
    };
    std::vector<Unsettled> unsettled;

    // One window (or one daily page) with its tries: a try fails on a
    // time-out, a refusal or a bad reply; the window counts as failed when
    // its last try failed in any of those ways. Where the link could not be
    // certain which reply answered which frame, a try it calls stored is
    // the board's memory: the window's set is read back, and a set the
    // board does not hold is a failed try.
    auto tries = [this, &doubtful, &unsettled](DataSetWindow* w, const std::function<void()>& attempt,
                                               bool attemptFirst, const std::function<void()>& prepare,
                                               const std::function<void()>& restore) {
        for (;;) {
            bool failed = false;
            if (attemptFirst) {
                commfailflg = false;
                attempt();
                failed = linkFailed() || commfailflg;
            }
            attemptFirst = true;
            if (!failed && w && w->readGivesSetBack()) {
                if (!doubtful()) {
                    unsettled.push_back({w, attempt, sendRetry_, prepare, restore});
                    return;
                }
                const DataSetWindow::BoardHolds held = w->readBack();
                failed = held == DataSetWindow::BoardHolds::Other || held == DataSetWindow::BoardHolds::Unread;
            }
            if (!failed)
                return;
            commfailflg = false;
            if (sendRetry_ >= globals.tryagain) {
                sendFailed_ = true;
                return;
            }
            ++sendRetry_;
        }
    };
    auto tryWindow = [&tries, this](const std::function<void()>& attempt, DataSetWindow* w = nullptr,
                                    const std::function<void()>& prepare = {},
                                    const std::function<void()>& restore = {}) {
        sendRetry_ = 0;
        tries(w, attempt, true, prepare, restore);
    };

    for (Window* w : WindowRegistry::instance().loadedSnapshot()) {
        if (!w->isLoaded())
            continue;
        const QString name = w->name();

        if (const auto* send = refresh::sendStep(name)) {
            tryWindow(*send);
            continue;
        }

        auto* dsw = dynamic_cast<DataSetWindow*>(w);
        if (!dsw)
            continue;
        // The window's own press wrote nothing: its refusal is told, and
        // nothing of it is sent (nor copied back from the board file).
        if (const QString why = dsw->withheldFromSend(); !why.isEmpty()) {
            sendRefused(why);
            continue;
        }
        if (sendRowOf(name) && versionLacking(name, address)) {
            sendRefused(firmwareUnreadText(dsw->form()->windowTitle(), address));
            continue;
        }

        if (name == u"daily") {
            setPanel(2, QStringLiteral("Sending Daily Schedule To Controller"));
            tvx::doEvents();
            const int count = dsw->intVariable(QStringLiteral("varcount"));
            const int calc = dsw->intVariable(QStringLiteral("varcalc"));
            // The output channel: the bulk-transfer window's, or the daily
            // window's own while that window is not loaded.
            DataSetWindow* dwnload = dataSetWindow(QStringLiteral("dwnload"));
            if (!dwnload || !dwnload->isLoaded())
                dwnload = dsw->hasIntVariable(QStringLiteral("dlcnt")) ? dsw : nullptr;
            const auto restore = [dsw, dwnload, count, calc] {
                if (dwnload)
                    dwnload->setIntVariable(QStringLiteral("dlcnt"), 0);
                dsw->setIntVariable(QStringLiteral("varcount"), count);
                dsw->setIntVariable(QStringLiteral("varcalc"), calc);
            };
            for (int page = 1; page <= 8; ++page) {
                // Every try, and a read-back, is for this page, whatever a
                // read did to the channel.
                const auto prepare = [dsw, dwnload, page] {
                    if (dwnload)
                        dwnload->setIntVariable(QStringLiteral("dlcnt"), page);
                    dsw->setIntVariable(QStringLiteral("varcount"), 28 * (page - 1) + 1);
                    dsw->setIntVariable(QStringLiteral("varcalc"), 28 * (page - 1) + 28);
                };
                tryWindow(
                    [dsw, prepare] {
                        prepare();
                        dsw->run(QStringLiteral("dsload"));
                        prepare();
                    },
                    dsw, prepare, restore);
            }
            restore();
            continue;
        }

        const SendRow* row = sendRowOf(name);
        if (!row)
            continue;
        // Boards whose firmware lacks the data set get nothing, and the
        // window is not counted as sent.
        if (row->minVersion > 0 && versionValue() < row->minVersion)
            continue;
        if (row->systemSave) {
            auto* box = dsw->control<QCheckBox>(QStringLiteral("systemsave"));
            if (box && box->isChecked()) {
                // Sends to every board of the job with its own tries.
                dsw->run(QStringLiteral("savesytem"));
                continue;
            }
        }
        tryWindow(
            [this, dsw, row] {
                if (row->eventsBefore)
                    tvx::doEvents();
                if (row->reopen)
                    (this->*(row->reopen))(nullptr);
                for (const char* s : row->sends)
                    dsw->run(QString::fromLatin1(s));
            },
            dsw);
        if (row->eventsAfter)
            tvx::doEvents();
    }

    // The sets called stored before the link lost its certainty are read
    // back now, each with the tries it has left.
    if (doubtful()) {
        for (const Unsettled& u : std::exchange(unsettled, {})) {
            sendRetry_ = u.retries;
            if (u.prepare)
                u.prepare();
            tries(u.window, u.attempt, false, u.prepare, u.restore);
            if (u.restore)
                u.restore();
        }
    }

    const QStringList refused = takeSendRefusals();
    lastSendRefused_ = !refused.isEmpty();
    if (!refused.isEmpty()) {
        sendFailed_ = true;
        setPanel(2, QStringLiteral("Data Transfer Failure !!"));
        Dialogs::message(refused.join(QStringLiteral("\r\n")), MsgButtons::Ok, MsgIcon::Exclamation);
    } else if (sendFailed_) {
        setPanel(2, QStringLiteral("Data Transfer Failure !!"));
        Dialogs::message(QStringLiteral("Data Transfer Failed Please Try Again!"), MsgButtons::Ok,
                         MsgIcon::Critical);
    } else {
        setPanel(2, QStringLiteral("Data Transfer Successful!!"));
    }
    lastSendFailed_ = sendFailed_;
    sendFailed_ = false;
    for (Window* w : WindowRegistry::instance().loadedSnapshot())
        if (auto* dsw = dynamic_cast<DataSetWindow*>(w))
            dsw->sendEnded();
    Wait(1);
    udstop = true;
}

} // namespace tvx
