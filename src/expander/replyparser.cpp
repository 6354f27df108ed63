#include "expander/replyparser.h"

#include "common/cp1252.h"
#include "common/numtext.h"

namespace tvx::expander {

namespace {

struct Row {
    Field field;
    bool check;   // a check box: checked when the line's value is 1
    bool trim;    // blanks around the text removed
    const char* status;
};

// Rows of a transfer by line number; line 6 depends on "QTV with Mac".
const Row kRows[] = {
    {Field::IpAddress, false, false, "Ip Address Received"},
    {Field::NetMask, false, false, "Network Mask Received"},
    {Field::Gateway, false, false, "Gateway Received"},
    {Field::Port, false, false, "Port Received "},
    {Field::Zone, false, true, "Zone Number Received"},
    {Field::ZoneEnable, true, false, "Zone Enable Received "},
    {Field::MacAddress, false, false, "Mac Address Received "},
    {Field::PortBaud, false, true, "Service Port Baud Rate Received"},
    {Field::TcpIpEnable, true, false, "TCP IP Enable Received "},
};

} // namespace

void ReplyParser::dataIn(const QByteArray& bytes)
{
    host_.showStatus(QStringLiteral("Receiving Data"));
    raw_ += fromCp1252(bytes);
    host_.rawChanged();
}

void ReplyParser::clearRaw()
{
    raw_.clear();
    base_ = 0;
    host_.rawChanged();
}

void ReplyParser::newTransfer()
{
    linecnt_ = 0;
    curline_.clear();
    lineflg_ = false;
}

void ReplyParser::restart()
{
    ++epoch_;
    parsepos_ = 1;
}

void ReplyParser::reset()
{
    restart();
    newTransfer();
    clearRaw();
}

void ReplyParser::startSend()
{
    restart();
    // A transfer the module cut short must not shift the reply's lines.
    newTransfer();
    sendflg_ = true;
    clearRaw();
}

void ReplyParser::parseLines()
{
    // The end is taken once: characters that arrive while the run shows its
    // completion message wait for the next run.
    qsizetype left = raw_.size() - (base_ + parsepos_ - 1);
    const unsigned epoch = epoch_;
    for (; left > 0; --left) {
        if (parsepos_ > kWindow) {
            clearRaw(); // parsepos_ stays past the window
            return;
        }
        const qsizetype i = base_ + parsepos_ - 1;
        if (epoch != epoch_ || i >= raw_.size())
            return; // restarted (or emptied) while the completion message was up
        const QChar c = raw_.at(i);
        ++parsepos_;
        if (c == u'\r') {
            ++linecnt_;
            lineflg_ = true;
            if (storeLine(i + 1))
                return;
            continue;
        }
        if (c.unicode() >= 32 && c.unicode() <= 122)
            curline_ += c;
    }
}

void ReplyParser::keepFrom(qsizetype index)
{
    base_ = index;
    // A module that keeps reporting without a send would grow the raw data
    // without end: split text beyond a few reports is let go.
    if (base_ > kKeptSplit) {
        raw_.remove(0, base_);
        base_ = 0;
        host_.rawChanged();
    }
}

bool ReplyParser::storeLine(qsizetype afterLineEnd)
{
    if (!lineflg_)
        return false;
    lineflg_ = false;
    const QString line = curline_;
    curline_.clear();
    if (linecnt_ < 1 || linecnt_ > 9)
        return false;

    const bool withMac = host_.qtvWithMac();
    Row row = kRows[linecnt_ - 1];
    if (linecnt_ == 6 && withMac)
        row = kRows[6]; // the MAC address ends the report of that variant
    if (row.check)
        host_.storeCheck(row.field, numval(line) == 1);
    else
        host_.storeText(row.field, row.trim ? line.trimmed() : line);
    const QString status = QString::fromLatin1(row.status);
    host_.showStatus(status);

    const bool ends = (linecnt_ == 4 && host_.qtvOnly()) || (linecnt_ == 6 && withMac) || linecnt_ == 9;
    if (!ends)
        return false;

    const unsigned epoch = epoch_;
    linecnt_ = 0;
    host_.enableSend();
    const QString done = status.trimmed() + QStringLiteral(" Transfer Complete");
    host_.showStatus(done);
    const bool emptied = sendflg_;
    if (emptied)
        clearRaw();
    else
        keepFrom(afterLineEnd); // what is split already is not split again
    host_.showMessage(QStringLiteral("Data Sent And ") + done);
    if (epoch == epoch_)
        parsepos_ = 1;
    return emptied;
}

} // namespace tvx::expander
