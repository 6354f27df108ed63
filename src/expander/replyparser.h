#pragma once
// The receiving half of the expander line protocol. The module sends its
// settings as CR-ended lines, when it reports them and again in reply to a
// send. The parser keeps every received character (the raw-data box),
// splits them into lines and hands the n-th line of a transfer to the n-th
// field; a transfer ends at line 4 ("QTV Only"), 6 ("QTV with Mac") or 9.
//
// Only the first 100 characters after a start are split: a run that reaches
// position 101 empties the raw data and splits nothing more until the next
// Connect, Reset, Send or completion. Inside a line only the characters 32
// to 122 are kept; carriage returns, line feeds, other control characters,
// "{|}~" and everything above 127 are dropped but still take a position.
//
// No widgets here: the window implements Host and drives the parser.

#include <QByteArray>
#include <QString>

namespace tvx::expander {

enum class Field {
    IpAddress,
    NetMask,
    Gateway,
    Port,
    Zone,
    ZoneEnable,
    MacAddress,
    PortBaud,
    TcpIpEnable,
};

class ReplyParser {
public:
    class Host {
    public:
        virtual ~Host() = default;
        // The variant boxes, read as each line arrives.
        virtual bool qtvOnly() const = 0;
        virtual bool qtvWithMac() const = 0;
        virtual void storeText(Field f, const QString& text) = 0;
        virtual void storeCheck(Field f, bool checked) = 0;
        virtual void showStatus(const QString& text) = 0;
        // The raw data changed (shown in the raw-data box).
        virtual void rawChanged() = 0;
        // A transfer completed: "Send Default Settings" becomes usable.
        virtual void enableSend() = 0;
        // The completion message; returns once the user has closed it.
        virtual void showMessage(const QString& text) = 0;
    };

    explicit ReplyParser(Host& host) : host_(host) {}

    // Received bytes, one character a byte (Windows-1252): shows
    // "Receiving Data" and appends them to the raw data. Splitting happens
    // in the next splitting run.
    void dataIn(const QByteArray& bytes);
    // The splitting run: splits what the raw data holds from the current
    // position, storing each finished line.
    void parseLines();

    // Connect: splitting starts again at position 1.
    void restart();
    // Reset: a new transfer starts on an empty raw data.
    void reset();
    // Send: the reply to it is a new transfer on an empty raw data; its
    // completion empties the raw data again.
    void startSend();
    // Empties the raw data (the start of a send).
    void emptyRaw() { clearRaw(); }

    const QString& raw() const { return raw_; }
    int parsePos() const { return parsepos_; }
    int lineCount() const { return linecnt_; }
    const QString& currentLine() const { return curline_; }
    bool sendFlag() const { return sendflg_; }

    static constexpr int kWindow = 100; // characters split after a start

private:
    // Stores the finished line; true when it completed the transfer and the
    // raw data was emptied with it.
    bool storeLine(qsizetype afterLineEnd);
    void clearRaw();
    void newTransfer();
    void keepFrom(qsizetype index);
    static constexpr qsizetype kKeptSplit = 2000;

    Host& host_;
    QString raw_;
    qsizetype base_ = 0; // index in raw_ of position 1
    int parsepos_ = 1;
    int linecnt_ = 0;
    QString curline_;
    bool lineflg_ = false;
    bool sendflg_ = false;
    unsigned epoch_ = 0; // changes whenever Connect, Reset or Send restarts
};

} // namespace tvx::expander
