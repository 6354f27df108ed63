#pragma once
// What the plain-code expander tests share: a window stand-in that records
// what the reply parser does to it, and a sound set of default settings.

#include "expander/lineprotocol.h"
#include "expander/replyparser.h"

#include <QStringList>

#include <functional>
#include <map>

namespace tvx::expander::test {

struct RecordingHost : ReplyParser::Host {
    bool only = false, mac = false;
    std::map<Field, QString> text;
    std::map<Field, bool> check;
    QStringList statuses, messages;
    int enabled = 0;
    std::function<void()> duringMessage;

    bool qtvOnly() const override { return only; }
    bool qtvWithMac() const override { return mac; }
    void storeText(Field f, const QString& t) override { text[f] = t; }
    void storeCheck(Field f, bool c) override { check[f] = c; }
    void showStatus(const QString& t) override { statuses << t; }
    void rawChanged() override {}
    void enableSend() override { ++enabled; }
    void showMessage(const QString& t) override
    {
        messages << t;
        if (duringMessage)
            duringMessage();
    }
};

// 192.0.2.5 / 255.255.255.0 / 192.0.2.1 / 10001, zone 12, port baud 9600.
inline Settings soundSettings()
{
    Settings s;
    s.ipAddress = QStringLiteral("192.0.2.5");
    s.netMask = QStringLiteral("255.255.255.0");
    s.gateway = QStringLiteral("192.0.2.1");
    s.port = QStringLiteral("10001");
    s.zone = QStringLiteral("12");
    s.portBaud = QStringLiteral("9600");
    return s;
}

} // namespace tvx::expander::test
