// The lines a send puts on the wire, and the one check on them: no control
// character inside a value.

#include "expander/defaults.h"
#include "expander/lineprotocol.h"
#include "recordinghost.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace tvx::expander {
namespace {

using test::soundSettings;

// Joins every step's line in plan order, giving the exact bytes a send puts on the wire; each line
// already ends in its own carriage return, so nothing is inserted between steps.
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
    // Both smaller variants must give the same four lines, since neither sends zone, zone enable,
    // port baud or TCP/IP enable.
    for (Variant v : {Variant::QtvOnly, Variant::QtvWithMac}) {
        const auto plan = sendPlan(s, v);
        EXPECT_EQ(wire(plan), "192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r");
        ASSERT_EQ(plan.size(), 4u);
        EXPECT_EQ(plan[3].status, "Sending Port Number");
        EXPECT_EQ(plan[3].waitAfter, 0.0); // "Data Sent" follows at once
        // With the last wait at 0 and the sum at 3.0, all of the pause time lies after the first
        // three lines.
        double total = 0;
        for (const auto& st : plan)
            total += st.waitAfter;
        EXPECT_EQ(total, 3.0);
    }

    Settings f = s;
    // Set so the eighth line goes out as "1"; the sixth line, zone enable, stays "0" because
    // soundSettings never sets it.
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
    // Of the full plan's 7.0 total, 1.0 comes after the port line, where the smaller plans wait
    // nothing.
    EXPECT_EQ(plan[3].waitAfter, 1.0); // the pause before the fifth line
    EXPECT_EQ(total, 7.0);
}

TEST(ExpanderLines, VariantOfTheBoxes)
{
    // A checked "QTV Only" box decides alone, whatever the MAC box says; the MAC variant needs
    // only its own box, and neither box gives the full variant.
    EXPECT_EQ(variantOf(true, false), Variant::QtvOnly);
    EXPECT_EQ(variantOf(true, true), Variant::QtvOnly);
    EXPECT_EQ(variantOf(false, true), Variant::QtvWithMac);
    EXPECT_EQ(variantOf(false, false), Variant::Full);
}

TEST(ExpanderLines, EmptyBoxesGoOutAsLoneCarriageReturns)
{
    // Default settings leave every text box empty; the gateway is set to a null QString so a null
    // value is shown to go out like an empty one.
    Settings s;
    s.gateway = QString();
    // checkSettings accepts empty values: the only thing it looks for is a control character.
    EXPECT_FALSE(checkSettings(s, Variant::Full));
    const auto plan = sendPlan(s, Variant::Full);
    ASSERT_EQ(plan.size(), 8u);
    EXPECT_EQ(plan[2].line, "\r");
    // Six text fields become lone carriage returns and the two flag lines become "0".
    EXPECT_EQ(wire(plan), "\r\r\r\r\r0\r\r0\r");
}

TEST(ExpanderLines, WholeNumberCheck)
{
    // Only digits are allowed, with no sign or blanks; leading zeros pass, and so does any value
    // of up to nine digits ("65536"), while ten digits fail.
    for (const char* good : {"1", "0", "00080", "65536", "123456789"})
        EXPECT_TRUE(isWholeNumber(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "12a", "+5", " 1", "1 ", "1234567890"})
        EXPECT_FALSE(isWholeNumber(QString::fromLatin1(bad))) << bad;
}

TEST(ExpanderLines, OnlyAControlCharacterInASentValueIsRefused)
{
    struct Case {
        // Pointer to the Settings member that receives text, so one table can cover every field.
        QString Settings::*field;
        const char* text;
        Variant v;
        // A caption names the box the error must report; the later cases show that the zone and
        // port baud values are not checked in a variant that does not send them.
        const char* caption; // empty: sent as it stands
    };
    const Case cases[] = {
        {&Settings::ipAddress, "192.0.2.5\r10.0.0.1", Variant::QtvOnly, "IP Address"},
        {&Settings::netMask, "255.255.255.0\n", Variant::QtvOnly, "Network Mask"},
        {&Settings::gateway, "192.0.2.1\n", Variant::QtvWithMac, "Gateway"},
        {&Settings::port, "\t10001", Variant::Full, "Port"},
        {&Settings::zone, "1\x1b", Variant::Full, "Zone"},
        {&Settings::portBaud, "96\x7f", Variant::Full, "Port Baud"},
        {&Settings::zone, "1\r2", Variant::QtvOnly, ""}, // not sent: not checked
        {&Settings::portBaud, "\n", Variant::QtvWithMac, ""},
        // Anything else goes out as typed.
        {&Settings::ipAddress, "192.0.2", Variant::Full, ""},
        {&Settings::netMask, "255.255.255.0 ", Variant::Full, ""},
        {&Settings::gateway, "", Variant::QtvOnly, ""},
        {&Settings::port, "0", Variant::QtvOnly, ""},
        {&Settings::port, "70000", Variant::Full, ""},
        {&Settings::zone, "x", Variant::Full, ""},
        {&Settings::portBaud, "fast", Variant::Full, ""},
    };
    for (const Case& c : cases) {
        Settings s = soundSettings();
        // Only the chosen field differs from the sound settings, so any error must come from it.
        s.*c.field = QString::fromLatin1(c.text);
        const auto err = checkSettings(s, c.v);
        if (!*c.caption) {
            EXPECT_FALSE(err) << c.text;
            continue;
        }
        ASSERT_TRUE(err) << c.text;
        EXPECT_EQ(err->caption, c.caption);
        // Only the start of the message is fixed: "Invalid Input", a newline, the caption, a colon
        // and a space.
        EXPECT_TRUE(err->message().startsWith("Invalid Input\n" + err->caption + ": "));
    }
}

TEST(ExpanderLines, ValuesGoOutAsEightBitCharacters)
{
    EXPECT_EQ(encodeLine(u"10001"), QByteArray("10001\r"));
    EXPECT_EQ(encodeLine(u""), QByteArray("\r"));
    EXPECT_EQ(encodeLine(u" a b~ "), QByteArray(" a b~ \r"));
    // Each character becomes one byte: é becomes 0xE9 and € becomes 0x80.
    EXPECT_EQ(encodeLine(QString::fromUtf8("caf\u00e9 \u20ac")), QByteArray("caf\xe9 \x80\r"));
    // Carriage return, line feed, tab, DEL and U+0085 are all refused as control characters.
    for (const QString& bad : {QStringLiteral("1\r2"), QStringLiteral("1\n"), QStringLiteral("\t1"),
                               QStringLiteral("\x7f"), QString(QChar(0x85))})
        EXPECT_FALSE(encodeLine(bad)) << bad.toStdString();
}

TEST(ExpanderLines, SerialSettingsText)
{
    // value_or("-") makes a refusal show up as a visible mismatch.
    EXPECT_EQ(serialSettings(u"9600").value_or("-"), "9600,N,8,1");
    EXPECT_EQ(serialSettings(u"2400").value_or("-"), "2400,N,8,1");
    // A rate of 0, an embedded blank, a full settings string or a word all give an empty optional.
    for (const char* bad : {"", "0", "96 00", "9600,E,7,1", "fast"})
        EXPECT_FALSE(serialSettings(QString::fromLatin1(bad))) << bad;
}

TEST(ExpanderDefaults, RowFieldsAndPortNumber)
{
    // pointassigndo1 to 7 map in order to address, mask, gateway, the fourth column (not read into
    // any setting checked here), port, zone and port baud; boardaddress becomes commPort as text.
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

    // The number is read from the start after leading blanks; a fraction rounds to the even side
    // (2.5 gives 2, 3.5 gives 4), an exponent is not read ("1e99" gives 1), and negative or
    // oversized text gives 0.
    const std::pair<const char*, int> ports[] = {{"3", 3},   {"abc", 0},  {"", 0},  {" 7x", 7},
                                                 {"2.5", 2}, {"3.5", 4},  {"-1", 0}, {"1e99", 1},
                                                 {"99999999999", 0}};
    for (const auto& [text, n] : ports)
        EXPECT_EQ(commPortNumber(QString::fromLatin1(text)), n) << text;
}

} // namespace
} // namespace tvx::expander
