/*
 * Simulates a Hayes modem on a pseudo-terminal in front of the bus line. Bytes from the program
 * arrive in readMaster: while online they go to the Line, and the Line's output is written back.
 * Otherwise they are echoed, split into lines at carriage returns and handled by command, which
 * answers after a timer delay. A dial schedules its result and goes online on a CONNECT; hangUp,
 * also run when the program closes its port, returns to command mode and bumps a dial counter, so
 * a pending dial result is dropped.
 */
#include "modem.h"

#include "common/wait.h"

#include <QTimer>


namespace boardsim {

ModemPty::ModemPty(Bus& bus, QObject* parent)
    : QObject(parent), line_(new Line(bus, this)), pty_(new PseudoTerminal(this))
{
    line_->send = [this](const QByteArray& b) {
        // In command mode, anything the Line sends is discarded.
        if (online_)
            write(b);
    };
    pty_->onRead = [this](const QByteArray& got) { readMaster(got); };
    // The program closing its port drops DTR: the modem hangs up and is
    // back in command mode (as with "&D2").
    pty_->onClosed = [this] {
        hangUp();
        // The partial command line is cleared so that it does not carry over to the next opening.
        pending_.clear();
    };
}

ModemPty::~ModemPty() = default;

bool ModemPty::open()
{
    if (!pty_->open())
        return false;
    pty_->watchClose();
    return true;
}

QString ModemPty::devicePath() const { return pty_->devicePath(); }

void ModemPty::write(const QByteArray& bytes) { pty_->write(bytes); }

void ModemPty::readMaster(const QByteArray& got)
{
    if (online_) {
        line_->receive(got);
        return;
    }
    // Command bytes are recorded even when the modem is silent, and before any echo.
    commandBytes_ += got;
    if (silent_)
        return;
    if (echo_)
        write(got);
    pending_ += got;
    for (;;) {
        const qsizetype cr = pending_.indexOf('\r');
        if (cr < 0)
            break;
        QByteArray l = pending_.left(cr);
        pending_.remove(0, cr + 1);
        // Leading line feeds are stripped, so "AT\r\nATZ\r" yields the lines "AT" and "ATZ".
        while (l.startsWith('\n'))
            l.remove(0, 1);
        commands_.append(l);
        command(l);
    }
}

QByteArray ModemPty::resultText(const QByteArray& word) const
{
    if (!numeric_)
        return "\r\n" + word + "\r\n";
    // Unknown words, such as "CONNECT 9600", are sent as the word followed by a carriage return.
    static const QList<std::pair<QByteArray, QByteArray>> codes = {
        {"OK", "0"},         {"CONNECT", "1"},   {"RING", "2"},       {"NO CARRIER", "3"},
        {"ERROR", "4"},      {"NO DIALTONE", "6"}, {"BUSY", "7"},     {"NO ANSWER", "8"},
        {"CONNECT 2400", "10"},
    };
    for (const auto& [w, code] : codes)
        if (w == word)
            return code + "\r";
    return word + "\r";
}

void ModemPty::answer(const QByteArray& word, double delay)
{
    const QByteArray text = resultText(word);
    QTimer::singleShot(tvx::realMs(delay), this, [this, text] { write(text); });
}

void ModemPty::command(const QByteArray& line)
{
    const QByteArray up = line.trimmed().toUpper();
    // A line without "AT" is still recorded in commands_, but it changes nothing.
    if (!up.startsWith("AT"))
        return; // no command: the modem says nothing
    if (up.startsWith("ATD")) {
        const QByteArray result = dialResult_;
        // The dial counter is captured so that a hangUp before the timer fires drops this result.
        QTimer::singleShot(tvx::realMs(dialTime_), this, [this, result, dial = dials_] {
            if (dial != dials_)
                return;
            write(resultText(result));
            if (result.startsWith("CONNECT"))
                online_ = true;
        });
        return;
    }
    if (up == "ATZ") {
        echo_ = true;
        numeric_ = numericDefault_;
        answer(resetReply_, answerDelay_);
        return;
    }
    // E0 / E1 anywhere among the settings switch the echo.
    for (qsizetype i = 2; i + 1 < up.size(); ++i) {
        if (up[i] == 'E' && (up[i + 1] == '0' || up[i + 1] == '1') && up[i - 1] != '&')
            echo_ = up[i + 1] == '1';
        if (up[i] == 'V' && (up[i + 1] == '0' || up[i + 1] == '1') && up[i - 1] != '&' && up[i - 1] != '\\')
            numeric_ = up[i + 1] == '0';
    }
    // Settings and unknown commands alike get the command reply.
    answer(commandReply_, answerDelay_);
}

} // namespace boardsim
