// The simulated expander module against the line protocol: what a send puts
// on the wire comes back as a complete transfer for every variant, and the
// module's faults show as the parser sees them.

#include "expandersim/module.h"
#include "recordinghost.h"

#include <gtest/gtest.h>

namespace tvx::expander {
namespace {

using Host = test::RecordingHost;

struct VariantRun {
    expandersim::Kind kind;
    bool only, mac;
    const char* done;
};
const VariantRun kRuns[] = {
    {expandersim::Kind::QtvOnly, true, false, "Data Sent And Port Received Transfer Complete"},
    {expandersim::Kind::QtvWithMac, false, true, "Data Sent And Mac Address Received Transfer Complete"},
    {expandersim::Kind::Full, false, false, "Data Sent And TCP IP Enable Received Transfer Complete"},
};

TEST(ExpanderModule, ReportAndSendCompleteOnceForEachVariant)
{
    for (const VariantRun& r : kRuns) {
        expandersim::Module m(r.kind);
        Host h;
        h.only = r.only;
        h.mac = r.mac;
        ReplyParser p(h);
        m.send = [&p](const QByteArray& b) {
            p.dataIn(b);
            p.parseLines();
        };
        m.report();
        ASSERT_EQ(h.messages, QStringList({r.done}));

        p.startSend();
        QByteArray wire;
        for (const SendStep& st : sendPlan(test::soundSettings(), variantOf(r.only, r.mac))) {
            wire += st.line;
            m.receive(st.line);
        }
        EXPECT_EQ(m.received(), wire);
        EXPECT_EQ(m.setsTaken(), 1);
        EXPECT_EQ(h.messages.size(), 2);
        EXPECT_EQ(h.text[Field::IpAddress], "192.0.2.5");
        EXPECT_EQ(h.text[Field::Port], "10001");
        if (r.kind != expandersim::Kind::QtvOnly) {
            EXPECT_EQ(h.text[Field::MacAddress], "00-20-4A-12-34-56");
            // The MAC variant takes no zone: it reports its own.
            EXPECT_EQ(h.text[Field::Zone], r.kind == expandersim::Kind::Full ? "12" : "1");
        }
        if (r.kind == expandersim::Kind::Full) {
            EXPECT_EQ(h.text[Field::PortBaud], "9600");
            EXPECT_EQ(m.settings().zone, "12");
        }
    }
}

TEST(ExpanderModule, FaultsAsTheParserSeesThem)
{
    struct Case {
        expandersim::Fault fault;
        int line;
        int messages;          // completions of one report
        const char* ipAddress; // what lands in the address box
    };
    const Case cases[] = {
        {expandersim::Fault::Silent, 0, 0, ""},
        {expandersim::Fault::DropLine, 1, 0, "255.255.255.0"},
        {expandersim::Fault::ExtraLine, 0, 1, "10001"}, // the port starts the next transfer
        {expandersim::Fault::CrLf, 0, 1, "192.168.1.50"},
        {expandersim::Fault::Noise, 0, 0, ""},
    };
    for (const Case& c : cases) {
        expandersim::Module m(expandersim::Kind::QtvOnly);
        m.setFault(c.fault, c.line);
        Host h;
        h.only = true;
        ReplyParser p(h);
        m.send = [&p](const QByteArray& b) {
            p.dataIn(b);
            p.parseLines();
        };
        m.report();
        EXPECT_EQ(h.messages.size(), c.messages) << int(c.fault);
        EXPECT_EQ(h.text[Field::IpAddress], c.ipAddress) << int(c.fault);
    }
}

} // namespace
} // namespace tvx::expander
