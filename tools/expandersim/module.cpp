/*
 * Simulates the module's byte handling: receive buffers incoming bytes, cuts them at each CR and
 * hands every line to take. take echoes each line and gathers it into a set until the variant's
 * count is reached (4, or 8 for the full module), then stores the set into the settings in field
 * order. reply passes each line through the configured fault before out logs and sends it.
 * PtyModule connects the module to a pseudo-terminal it owns: the module's output is written
 * there, and what is read from it feeds receive.
 */
#include "expandersim/module.h"

#include "boardsim/transports.h"

namespace expandersim {

void Module::out(const QByteArray& bytes)
{
    if (log)
        log("out", bytes);
    if (send)
        send(bytes);
}

void Module::reply(const QList<QByteArray>& lines)
{
    for (const QByteArray& line : lines) {
        // replyLine_ counts from 1 within a set, echoes and extra lines alike, so drop:6 on the
        // mac variant loses the MAC address line.
        ++replyLine_;
        switch (fault_) {
        case Fault::Silent:
            continue;
        case Fault::DropLine:
            if (replyLine_ == faultLine_)
                continue;
            break;
        case Fault::ExtraLine:
            if (replyLine_ == 1)
                out("\r");
            break;
        case Fault::Noise:
            if (replyLine_ == 1)
                out(QByteArray(120, 'x'));
            // Noise sends its 120 characters once, at the first line, and swallows every reply
            // line of the set.
            continue;
        default:
            break;
        }
        out(line + (fault_ == Fault::CrLf ? "\r\n" : "\r"));
    }
}

void Module::receive(const QByteArray& bytes)
{
    if (log)
        log("in", bytes);
    received_ += bytes;
    pending_ += bytes;
    qsizetype cr;
    // Bytes after the last CR wait in pending_ for a later call; an LF stays at the start of the
    // next line.
    while ((cr = pending_.indexOf('\r')) >= 0) {
        const QByteArray line = pending_.left(cr);
        pending_.remove(0, cr + 1);
        take(line);
    }
}

void Module::take(const QByteArray& line)
{
    lines_.append(line);
    taking_.append(line);
    reply({line});
    const qsizetype n = taking_.size();
    Settings& s = settings_;
    bool done = false;
    switch (kind_) {
    case Kind::QtvOnly:
        done = n == 4;
        break;
    case Kind::QtvWithMac:
        if (n == 4) {
            reply({s.zone, s.macAddress});
            done = true;
        }
        break;
    case Kind::Full:
        if (n == 6)
            reply({s.macAddress});
        done = n == 8;
        break;
    }
    if (!done)
        return;
    QByteArray* const fields[] = {&s.ipAddress, &s.netMask, &s.gateway, &s.port,
                                  &s.zone, &s.zoneEnable, &s.portBaud, &s.tcpIpEnable};
    // Lines map to fields in arrival order, so the fifth line of a full set becomes the zone.
    for (qsizetype i = 0; i < n; ++i)
        *fields[i] = taking_[i];
    taking_.clear();
    replyLine_ = 0;
    ++setsTaken_;
}

void Module::report()
{
    const Settings& s = settings_;
    QList<QByteArray> lines{s.ipAddress, s.netMask, s.gateway, s.port};
    if (kind_ == Kind::QtvWithMac)
        lines << s.zone << s.macAddress;
    else if (kind_ == Kind::Full)
        lines << s.zone << s.zoneEnable << s.macAddress << s.portBaud << s.tcpIpEnable;
    // Resetting before and after makes faults count the report from its first line and leaves the
    // next set counting from 1.
    replyLine_ = 0;
    reply(lines);
    replyLine_ = 0;
}

PtyModule::PtyModule(Kind kind) : module_(kind), pty_(new boardsim::PseudoTerminal)
{
    module_.send = [this](const QByteArray& b) { pty_->write(b); };
    pty_->onRead = [this](const QByteArray& b) { module_.receive(b); };
}

PtyModule::~PtyModule()
{
    delete pty_;
}

bool PtyModule::open()
{
    return pty_->open();
}

QByteArray PtyModule::devicePath() const
{
    return pty_->devicePath().toLocal8Bit();
}

} // namespace expandersim
