#pragma once
// A Hayes modem in front of the simulated board, on a pseudo-terminal: the
// program opens devicePath() as its serial port and talks to the modem.
//
// In command mode the modem takes lines ending in a carriage return,
// echoes what it receives (until "E0" turns the echo off; "ATZ" turns it on
// again) and answers each "AT" command with a result word between line ends
// ("\r\nOK\r\n"). "ATD..." dials: after the dial time it answers the dial
// result ("CONNECT 2400" by default, or "BUSY", "NO CARRIER", ...); after a
// "CONNECT" every byte goes to the board and its replies come back, as on a
// direct line, until the program closes its port: as on a real port that
// drops DTR, and the modem hangs up and takes commands again.

#include "boardsim.h"
#include "transports.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

namespace boardsim {

class ModemPty : public QObject {
    Q_OBJECT
public:
    explicit ModemPty(Bus& bus, QObject* parent = nullptr);
    ~ModemPty() override;
    bool open();
    QString devicePath() const;

    // Answers: to "ATZ", to any other command but a dial, and to a dial.
    void setResetReply(const QByteArray& word) { resetReply_ = word; }
    void setCommandReply(const QByteArray& word) { commandReply_ = word; }
    void setDialResult(const QByteArray& word) { dialResult_ = word; }
    // Seconds before an answer (program time) and before the dial result.
    void setAnswerDelay(double seconds) { answerDelay_ = seconds; }
    void setDialTime(double seconds) { dialTime_ = seconds; }
    // Numeric result codes at power-on and after "ATZ" ("0" CR for OK, "4"
    // CR for ERROR, ...); "V0" / "V1" in a command switch them as a real
    // modem does.
    void setNumericResults(bool on) { numericDefault_ = numeric_ = on; }
    // A modem that answers nothing at all (switched off, wrong port).
    void setSilent(bool on) { silent_ = on; }

    // Every command line received, without its carriage return.
    const QList<QByteArray>& commands() const { return commands_; }
    // Every byte received in command mode, as it came.
    const QByteArray& commandBytes() const { return commandBytes_; }
    bool online() const { return online_; }
    bool echo() const { return echo_; }
    // Drops the line: back to command mode.
    void hangUp()
    {
        online_ = false;
        ++dials_; // a dial under way is abandoned
    }

private:
    void readMaster(const QByteArray& got);
    void write(const QByteArray& bytes);
    void command(const QByteArray& line);
    void answer(const QByteArray& word, double delay);
    QByteArray resultText(const QByteArray& word) const;

    Line* line_;
    PseudoTerminal* pty_;

    QByteArray pending_;
    QByteArray commandBytes_;
    QList<QByteArray> commands_;
    bool echo_ = true;
    bool online_ = false;
    int dials_ = 0;
    bool silent_ = false;
    bool numeric_ = false;
    bool numericDefault_ = false;
    QByteArray resetReply_ = "OK";
    QByteArray commandReply_ = "OK";
    QByteArray dialResult_ = "CONNECT 2400";
    double answerDelay_ = 0.05;
    double dialTime_ = 0.5;
};

} // namespace boardsim
