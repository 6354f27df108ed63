#include "modem.h"

#include "common/wait.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace boardsim {

ModemPty::ModemPty(Board& board, QObject* parent) : QObject(parent), line_(new Line(board, this))
{
    line_->send = [this](const QByteArray& b) {
        if (online_)
            write(b);
    };
}

ModemPty::~ModemPty()
{
    delete notifier_;
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

bool ModemPty::open()
{
    char name[256] = {};
    termios tio{};
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (::openpty(&master_, &slave_, name, &tio, nullptr) != 0)
        return false;
    // The modem keeps the terminal side open too, so that the line stays up
    // while the program closes and opens its port.
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = QString::fromLocal8Bit(name);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readMaster(); });
    return true;
}

void ModemPty::write(const QByteArray& bytes)
{
    if (master_ < 0)
        return;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(master_, p, static_cast<size_t>(left));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += w;
        left -= w;
    }
}

void ModemPty::readMaster()
{
    char buf[512];
    QByteArray got;
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    if (got.isEmpty())
        return;
    if (online_) {
        line_->receive(got);
        return;
    }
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
        while (l.startsWith('\n'))
            l.remove(0, 1);
        commands_.append(l);
        command(l);
    }
}

void ModemPty::answer(const QByteArray& word, double delay)
{
    const QByteArray text = "\r\n" + word + "\r\n";
    QTimer::singleShot(tvx::realMs(delay), this, [this, text] { write(text); });
}

void ModemPty::command(const QByteArray& line)
{
    const QByteArray up = line.trimmed().toUpper();
    if (!up.startsWith("AT"))
        return; // no command: the modem says nothing
    if (up.startsWith("ATD")) {
        const QByteArray result = dialResult_;
        QTimer::singleShot(tvx::realMs(dialTime_), this, [this, result] {
            write("\r\n" + result + "\r\n");
            if (result.startsWith("CONNECT"))
                online_ = true;
        });
        return;
    }
    if (up == "ATZ") {
        echo_ = true;
        answer(resetReply_, answerDelay_);
        return;
    }
    // E0 / E1 anywhere among the settings switch the echo.
    for (qsizetype i = 2; i + 1 < up.size(); ++i) {
        if (up[i] == 'E' && (up[i + 1] == '0' || up[i + 1] == '1') && up[i - 1] != '&')
            echo_ = up[i + 1] == '1';
    }
    answer(commandReply_, answerDelay_);
}

} // namespace boardsim
