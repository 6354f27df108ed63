// The connection window's modem side: a Hayes-compatible modem on the
// serial port is reset with "ATZ", given the set-up string of its type,
// checked for its "OK", and dialled with "ATDT"; the dial monitor then
// waits for the modem to report the connection and runs the connect
// handshake.

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "common/cp1252.h"
#include "common/dialogs.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "connection/comm.h"
#include "link/serialport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTimer>

namespace tvx {

namespace {
const QString kBadPhone = QStringLiteral("Invalid Phone # (no line breaks or control characters)");
const QString kBadSetup = QStringLiteral("Invalid Setup String (no line breaks)");

// A whole dial can take this long before the monitor gives up (the monitor
// ticks every 10 ms; 100000 ticks).
constexpr double kDialLimitSeconds = 1000.0;
// After the set-up string's first answer byte, the rest of the answer is
// collected for at most this long.
constexpr double kAnswerCollectSeconds = 1.0;
// Long modem answer on this many monitor ticks: the modem has connected.
constexpr int kConnectedTicks = 50;

void check(const LinkFault& f)
{
    if (f)
        throw RunFailure(f.number, f.description);
}

QStringList answerLines(const QString& answer)
{
    return answer.split(QRegularExpression(QStringLiteral("[\r\n]")), Qt::SkipEmptyParts);
}

// The modem has given its final word on a command, as a word or, in numeric
// result mode, as its code ("0" OK, "4" ERROR).
bool finalResult(const QString& answer)
{
    for (const QString& l : answerLines(answer)) {
        const QString t = l.trimmed();
        if (t == QLatin1String("OK") || t == QLatin1String("ERROR") || t == QLatin1String("0") ||
            t == QLatin1String("4"))
            return true;
    }
    return false;
}
} // namespace

const QStringList& Comm::modemTypes()
{
    static const QStringList t = {
        QStringLiteral("UsRobotics 14.4"),
        QStringLiteral("Diamond"),
        QStringLiteral("Motorola"),
        QStringLiteral("Cirrus Logic"),
        QStringLiteral("Compaq"),
        QStringLiteral("3Comm Megahertz"),
        QStringLiteral("MegaHertz PCMCIA Modem (Laptop)"),
        QStringLiteral("UsRobotics 33.6 - 56k"),
        QStringLiteral("Intel HAM Data Fax Modem"),
        QStringLiteral("Conexant Modem"),
        QStringLiteral("33/56k WinModem US Robotics"),
    };
    return t;
}

const QStringList& Comm::setupStrings()
{
    static const QStringList s = {
        QStringLiteral("ATX7&H1&R1&K3&B1&A3S7=60S11=60E0V1"),
        QStringLiteral("ATE0&K0X3V1"),
        QStringLiteral("ATE0\\Q0\\J1V1"),
        QStringLiteral("ATE0\\G0\\Q0V1"),
        QStringLiteral("ATE0&K0\\Q0V1"),
        QStringLiteral("ATE0V1&H0&I0&K0"),
        QStringLiteral("ATE0&K0X3"),
        QStringLiteral("ATE0Q0V1&D2&R1&H0"),
        QStringLiteral("ATE0X4&K0W2+MS=V22B,0,2400,2400"),
        QStringLiteral("ATE0&K0W4+MS=V22B,0,2400,2400"),
        QStringLiteral("ATE0Q0V1&D2&R1&H0&N3&U3"),
    };
    return s;
}

bool Comm::validPhoneNumber(const QString& number)
{
    // Any dial character the modem knows may be typed; only what would end
    // or break the command line is refused.
    for (QChar c : number)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool Comm::validSetupString(const QString& setup)
{
    return !setup.contains(QLatin1Char('\r')) && !setup.contains(QLatin1Char('\n'));
}

bool Comm::answerPasses(const QString& answer)
{
    // "OK", or "0" from a modem in numeric result mode.
    for (const QString& l : answerLines(answer)) {
        const QString t = l.trimmed();
        if (t == QLatin1String("OK") || t == QLatin1String("0"))
            return true;
    }
    return false;
}

bool Comm::dialFailed(const QString& answer)
{
    for (const char* w : {"NO CARRIER", "BUSY", "NO DIALTONE", "NO ANSWER"})
        if (answer.contains(QLatin1String(w)))
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Lists

void Comm::loadcmds()
{
    load();
    // Filling the lists keeps the texts the boxes show.
    QComboBox* boxes[2] = {comText2(), mtype()};
    const QStringList* items[2] = {&setupStrings(), &modemTypes()};
    for (int i = 0; i < 2; ++i) {
        QComboBox* b = boxes[i];
        const QString keep = b->currentText();
        {
            const QSignalBlocker block(b);
            b->clear();
            b->addItems(*items[i]);
            b->setCurrentIndex(-1);
            b->setEditText(keep);
        }
    }
}

void Comm::mtype_Click()
{
    load();
    const int i = mtype()->currentIndex();
    if (i < 0 || i >= setupStrings().size())
        return;
    comText2()->setEditText(setupStrings()[i]);
    if (i == 8)
        mtim()->setText(QStringLiteral(".009"));
}

// ---------------------------------------------------------------------------
// Spinner and the window's busy wait

void Comm::dodoodle()
{
    ++doodleCount_;
    if (doodleCount_ == doodleDivider_) {
        if (doodle_ == QLatin1String("|"))
            doodle_ = QStringLiteral("/");
        else if (doodle_ == QLatin1String("/"))
            doodle_ = QStringLiteral("-");
        else if (doodle_ == QLatin1String("-"))
            doodle_ = QStringLiteral("\\");
        else
            doodle_ = QStringLiteral("|");
    }
    if (doodleCount_ >= doodleDivider_)
        doodleCount_ = 0;
}

void Comm::Wait(double seconds)
{
    doodleDivider_ = 255;
    waitFor(seconds, [this] {
        // Hang-up ends the wait with the connect it belongs to.
        if (hungUp())
            return true;
        dodoodle();
        setComrxd(QStringLiteral("Modem Response Received Please Wait    ") + doodle_);
        return false;
    });
}

// ---------------------------------------------------------------------------
// Reset, set-up string and dial

void Comm::readModem()
{
    SerialPort& p = form6().MSComm1();
    if (p.inBufferCount() <= 0)
        return;
    // Each byte becomes one character.
    lastPiece_ = QString::fromLatin1(p.read(0));
    answer_ += lastPiece_;
}

void Comm::resetmodem()
{
    Form6& f6 = form6();
    SerialPort& p = f6.MSComm1();
    setComrxd(QStringLiteral("Reseting Modem Please Wait"));
    check(p.output("ATZ"));
    check(p.output("\r"));
    doEvents();
    // The first answer byte, at most 2 s.
    const bool answered = waitFor(2.0, [&p, this] { return hungUp() || p.inBufferCount() > 0; });
    if (hungUp())
        return;
    if (answered) {
        setComrxd(QStringLiteral("Modem Response Received Please Wait"));
        doEvents();
        Wait(1);
        if (hungUp())
            return;
        readModem();
        setComrxd(QStringLiteral("Data Received ") + answer_);
        if (answerPasses(answer_)) {
            setComrxd(QStringLiteral("  Modem Reset"));
            answer_.clear();
            return;
        }
        setComrxd(QStringLiteral("Invalid Response!  Error = ") + answer_);
    } else {
        f6.timeout = 5000;
        setComrxd(QStringLiteral("No Response From PLM100"));
        answer_.clear();
    }
    initfail_ = 1;
}

void Comm::modemBranch()
{
    Form6& f6 = form6();
    SerialPort& p = f6.MSComm1();
    resetmodem();
    if (hungUp())
        return;
    if (!validSetupString(setstring)) {
        setComrxd(kBadSetup);
        initfail_ = 1;
        return;
    }
    check(p.output(toCp1252(setstring)));
    check(p.output("\r"));
    setComrxd(setstring);
    doEvents();
    if (hungUp())
        return;

    // The first answer byte, at most 2 s.
    doodleDivider_ = 100;
    const bool answered = waitFor(2.0, [&] {
        if (hungUp())
            return true;
        doodleDivider_ = 100;
        dodoodle();
        setComrxd(QStringLiteral("Sending Setup String Please Wait    ") + doodle_);
        ++f6.timeout;
        return p.inBufferCount() > 0;
    });
    if (hungUp())
        return;
    if (!answered) {
        f6.timeout = 5000;
        setComrxd(QStringLiteral("No Response From PLM100   "));
        answer_.clear();
        initfail_ = 1;
        return;
    }
    setComrxd(QStringLiteral("Modem Response Received Please Wait"));
    doEvents();
    Wait(0.5);
    // The rest of the answer, until the modem's final word or a second.
    waitFor(kAnswerCollectSeconds, [this] {
        if (hungUp())
            return true;
        readModem();
        return finalResult(answer_);
    });
    if (hungUp())
        return;
    readModem();
    setComrxd(QStringLiteral("Data Received ") + answer_);
    if (answerPasses(answer_)) {
        setComrxd(answer_ + QStringLiteral("  Modem Initialized !"));
        answer_.clear();
    } else {
        setComrxd(QStringLiteral("Invalid Response!  Error = ") + answer_);
        initfail_ = 1;
    }
}

void Comm::comconnect_Click()
{
    load();
    if (jobstore::refuseWithoutBoard())
        return;
    Form6& f6 = form6();
    f6.newConnection();
    // Typed text must never add modem commands.
    if (!validSetupString(setstring)) {
        setComrxd(kBadSetup);
        return;
    }
    if (!validPhoneNumber(phonedat)) {
        setComrxd(kBadPhone);
        return;
    }
    try {
        f6.flush = 0;
        cdirect() = 1;
        f6.mtime = std::max(0.0, numval(mtim()->text()));
        internetflg() = false;
        // A Hang-up from here on ends this connect: no port is opened
        // again and nothing is dialled after it.
        connectRun_ = hangups_;
        stopDialMonitor();
        closeSerial();
        for (int attempt = 1; attempt <= 4; ++attempt) {
            setComrxd(QStringLiteral("Trying To Intialize Please Wait !"));
            if (const auto b = textToByte(modemcomm()->currentText()))
                f6.comset = *b;
            inimodem();
            if (hungUp())
                return;
            if (initfail_ != 1)
                break;
        }
        setComrxd(QStringLiteral("Dialing Please Wait !"));
        comdial();
    } catch (const RunFailure& e) {
        setComrxd(QStringLiteral("File Error  ") + QString::number(e.error().number));
    }
}

void Comm::comdial()
{
    Form6& f6 = form6();
    SerialPort& p = f6.MSComm1();
    f6.timeout = 0;
    answer_.clear();
    lastPiece_.clear();
    ctimeout = 0;
    try {
        if (p.portOpen() && initfail_ != 1) {
            Label5()->setText(QStringLiteral("Current System  = ") + openjob().systemname);
            doEvents();
            if (!ui_ || hungUp())
                return;
            if (!validPhoneNumber(phonedat)) {
                setComrxd(kBadPhone);
                return;
            }
            check(p.output("ATDT"));
            check(p.output(toCp1252(phonedat)));
            check(p.output("\r"));
            dialHeader_ =
                QStringLiteral("Calling    ") + sysname()->text() + QStringLiteral("   ") + phonedat;
            dialStart_ = programSeconds();
            comTimer1()->start();
        } else {
            setComrxd(QStringLiteral("Modem Not Initialized"));
            initfail_ = 0;
        }
    } catch (const RunFailure& e) {
        setComrxd(QString::number(e.error().number) + e.error().description);
    }
}

void Comm::comTimer1_Timer()
{
    // Nothing goes to the modem or the board under a box that waits for the
    // user: the next tick carries on.
    if (inMonitor_ || Dialogs::boxOpen())
        return;
    inMonitor_ = true;
    Form6& f6 = form6();
    // A Hang-up during the handshake's waits ends it.
    const std::uint64_t run = hangups_;
    try {
        readModem();
        ++f6.timeout;
        doodleDivider_ = 100;
        dodoodle();
        setComrxd(dialHeader_ + QStringLiteral("\r\n") + QStringLiteral("Please Wait    ") + doodle_ +
                  QStringLiteral("   ") + answer_);
        if (dialFailed(answer_)) {
            // Busy, no carrier, no dial tone, no answer: this dial cannot
            // connect any more.
            stopDialMonitor();
            setComrxd(QStringLiteral("Connection Error Try Again"));
            closeSerial();
            inMonitor_ = false;
            return;
        }
        if (answer_.size() > 14) {
            setComrxd(answer_);
            ++ctimeout;
        }
        if (ctimeout == kConnectedTicks) {
            stopDialMonitor();
            for (int t = 1; t <= 3; ++t) {
                tvx::Wait(2);
                if (hangups_ != run)
                    break;
                connectcheck();
                if (hangups_ != run)
                    break;
                if (!f6.failed()) {
                    form1().setOnline(true);
                    form1().setLinestat(QStringLiteral("ON LINE"));
                    break;
                }
                if (t < 3) {
                    setComrxd(QStringLiteral("Please Wait Trying To Connect"));
                } else {
                    closeSerial();
                    form1().setOnline(false);
                    setComrxd(QStringLiteral("Could Not Connect Try Again"));
                    form1().setLinestat(QStringLiteral("OFF LINE"));
                }
            }
            ctimeout = 0;
        } else if (programSeconds() - dialStart_ >= kDialLimitSeconds) {
            stopDialMonitor();
            setComrxd(QStringLiteral("Connection Error Try Again"));
            closeSerial();
        }
    } catch (const RunFailure& e) {
        if (hangups_ != run) {
            inMonitor_ = false;
            return;
        }
        setComrxd(QStringLiteral("Communications Error  ") + QString::number(e.error().number));
        stopDialMonitor();
        closeSerial();
    }
    inMonitor_ = false;
}

} // namespace tvx
