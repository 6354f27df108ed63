// The lines a send puts on the wire, and the checks that keep anything but a
// sound setting off the wire.

#include "expander/defaults.h"
#include "expander/lineprotocol.h"
#include "recordinghost.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tvx::expander {
namespace {

using test::soundSettings;

QByteArray wire(const std::vector<SendStep>& plan)
{
    QByteArray b;
    for (const SendStep& st : plan)
        b += st.line;
    return b;
}

TEST(ExpanderLines, PlanOfEachVariant)
{
    const Settings s = soundSettings();
    for (Variant v : {Variant::QtvOnly, Variant::QtvWithMac}) {
        const auto plan = sendPlan(s, v);
        EXPECT_EQ(wire(plan), "192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r");
        ASSERT_EQ(plan.size(), 4u);
        EXPECT_EQ(plan[3].status, "Sending Port Number");
        EXPECT_EQ(plan[3].waitAfter, 0.0); // "Data Sent" follows at once
        double total = 0;
        for (const auto& st : plan)
            total += st.waitAfter;
        EXPECT_EQ(total, 3.0);
    }

    Settings f = s;
    f.tcpIpEnable = true;
    const auto plan = sendPlan(f, Variant::Full);
    EXPECT_EQ(wire(plan), "192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r12\r0\r9600\r1\r");
    QStringList statuses;
    double total = 0;
    for (const auto& st : plan) {
        statuses << st.status;
        total += st.waitAfter;
    }
    EXPECT_EQ(statuses, QStringList({"Sending IP Address", "Sending Network Mask", "Sending Gateway",
                                     "Sending Port Number", "Zone Number", "Zone Enable",
                                     "Service Port Baud Rate", "TCP IP Enable"}));
    EXPECT_EQ(plan[3].waitAfter, 1.0); // the pause before the fifth line
    EXPECT_EQ(total, 7.0);
}

TEST(ExpanderLines, VariantOfTheBoxes)
{
    EXPECT_EQ(variantOf(true, false), Variant::QtvOnly);
    EXPECT_EQ(variantOf(true, true), Variant::QtvOnly);
    EXPECT_EQ(variantOf(false, true), Variant::QtvWithMac);
    EXPECT_EQ(variantOf(false, false), Variant::Full);
}

TEST(ExpanderLines, FieldChecks)
{
    struct Case {
        const char* text;
        bool quad, port, whole;
    };
    const Case cases[] = {
        {"192.0.2.5", true, false, false},
        {"0.0.0.0", true, false, false},
        {"255.255.255.255", true, false, false},
        {"256.1.1.1", false, false, false},
        {"1.2.3", false, false, false},
        {"1.2.3.4.5", false, false, false},
        {"1..3.4", false, false, false},
        {"1.2.3.4 ", false, false, false},
        {" 1.2.3.4", false, false, false},
        {"1.2.3.-4", false, false, false},
        {"1.2.3.0004", false, false, false},
        {"", false, false, false},
        {"1", false, true, true},
        {"65535", false, true, true},
        {"65536", false, false, true},
        {"0", false, false, true},
        {"00080", false, true, true},
        {"12a", false, false, false},
        {"+5", false, false, false},
        {"1234567890", false, false, false},
    };
    for (const Case& c : cases) {
        const QString t = QString::fromLatin1(c.text);
        EXPECT_EQ(isDottedQuad(t), c.quad) << c.text;
        EXPECT_EQ(isPortNumber(t), c.port) << c.text;
        EXPECT_EQ(isWholeNumber(t), c.whole) << c.text;
    }
}

TEST(ExpanderLines, CheckNamesTheFirstBadLineOfTheVariant)
{
    struct Case {
        QString Settings::*field;
        const char* text;
        Variant v;
        const char* caption; // empty: sound
    };
    const Case cases[] = {
        {&Settings::ipAddress, "192.0.2.5\r10.0.0.1", Variant::QtvOnly, "IP Address"},
        {&Settings::netMask, "255.255.255.0\n", Variant::QtvOnly, "Network Mask"},
        {&Settings::gateway, "", Variant::QtvWithMac, "Gateway"},
        {&Settings::port, "0", Variant::QtvOnly, "Port"},
        {&Settings::port, "70000", Variant::Full, "Port"},
        {&Settings::zone, "1\r2", Variant::Full, "Zone"},
        {&Settings::zone, "x", Variant::QtvOnly, ""}, // not sent: not checked
        {&Settings::portBaud, "9600 ", Variant::Full, "Port Baud"},
        {&Settings::portBaud, "", Variant::QtvWithMac, ""},
    };
    for (const Case& c : cases) {
        Settings s = soundSettings();
        s.*c.field = QString::fromLatin1(c.text);
        const auto err = checkSettings(s, c.v);
        if (!*c.caption) {
            EXPECT_FALSE(err) << c.text;
            continue;
        }
        ASSERT_TRUE(err) << c.text;
        EXPECT_EQ(err->caption, c.caption);
        EXPECT_TRUE(err->message().startsWith("Invalid Input\n" + err->caption + ": "));
    }
}

TEST(ExpanderLines, OnlyPrintableAsciiGoesIntoALine)
{
    EXPECT_EQ(encodeLine(u"10001"), QByteArray("10001\r"));
    EXPECT_EQ(encodeLine(u""), QByteArray("\r"));
    EXPECT_EQ(encodeLine(u"a b~"), QByteArray("a b~\r"));
    for (const QString& bad : {QStringLiteral("1\r2"), QStringLiteral("1\n"), QStringLiteral("\t1"),
                              QString::fromUtf8("caf\u00e9"), QStringLiteral("\x7f")})
        EXPECT_FALSE(encodeLine(bad)) << bad.toStdString();
}

TEST(ExpanderLines, SerialSettingsText)
{
    EXPECT_EQ(serialSettings(u"9600").value_or("-"), "9600,N,8,1");
    EXPECT_EQ(serialSettings(u"2400").value_or("-"), "2400,N,8,1");
    for (const char* bad : {"", "0", "96 00", "9600,E,7,1", "fast"})
        EXPECT_FALSE(serialSettings(QString::fromLatin1(bad))) << bad;
}

TEST(ExpanderDefaults, RowFieldsAndPortNumber)
{
    const QHash<QString, QString> row{{"pointassigndo1", "10.1.1.50"}, {"pointassigndo2", "255.0.0.0"},
                                      {"pointassigndo3", "10.1.1.1"},  {"pointassigndo4", "unused"},
                                      {"pointassigndo5", "4001"},      {"pointassigndo6", "2"},
                                      {"pointassigndo7", "9600"},      {"boardaddress", "3"}};
    const Defaults d = defaultsFromRow(row);
    EXPECT_EQ(d.settings.ipAddress, "10.1.1.50");
    EXPECT_EQ(d.settings.netMask, "255.0.0.0");
    EXPECT_EQ(d.settings.gateway, "10.1.1.1");
    EXPECT_EQ(d.settings.port, "4001");
    EXPECT_EQ(d.settings.zone, "2");
    EXPECT_EQ(d.settings.portBaud, "9600");
    EXPECT_EQ(d.commPort, "3");
    EXPECT_EQ(defaultsFromRow({}).settings.ipAddress, "");

    const std::pair<const char*, int> ports[] = {{"3", 3},   {"abc", 0},  {"", 0},  {" 7x", 7},
                                                 {"2.5", 2}, {"3.5", 4},  {"-1", 0}, {"1e99", 1},
                                                 {"99999999999", 0}};
    for (const auto& [text, n] : ports)
        EXPECT_EQ(commPortNumber(QString::fromLatin1(text)), n) << text;
}

} // namespace
} // namespace tvx::expander
