#pragma once
// A simulated network expander module: it takes its settings as CR-ended
// ASCII lines and echoes every line back as it takes it. The variant with a
// MAC address answers its fourth line with its zone and MAC address as well;
// the full module puts its MAC address after its sixth line. A report sends
// every setting of the variant, one a line, as the module does when asked.
//
// It can be told to answer wrongly (a lost line, an extra empty line, line
// feeds after the carriage returns, noise without a line end) or not at all.

#include <QByteArray>
#include <QList>
#include <functional>

class QSocketNotifier;

namespace boardsim {
class PseudoTerminal;
}

namespace expandersim {

enum class Kind { QtvOnly, QtvWithMac, Full };

enum class Fault {
    None,
    Silent,      // takes the lines, answers nothing
    DropLine,    // leaves out one reply line (faultLine)
    ExtraLine,   // an empty line before the first one
    CrLf,        // every line ended by CR LF
    Noise,       // 120 characters with no line end in place of the reply
};

struct Settings {
    QByteArray ipAddress = "192.168.1.50";
    QByteArray netMask = "255.255.255.0";
    QByteArray gateway = "192.168.1.1";
    QByteArray port = "10001";
    QByteArray zone = "1";
    QByteArray zoneEnable = "0";
    QByteArray macAddress = "00-20-4A-12-34-56";
    QByteArray portBaud = "9600";
    QByteArray tcpIpEnable = "1";
};

class Module {
public:
    explicit Module(Kind kind = Kind::QtvOnly) : kind_(kind) {}

    Kind kind() const { return kind_; }
    void setKind(Kind k) { kind_ = k; }
    Settings& settings() { return settings_; }
    void setFault(Fault f, int line = 0)
    {
        fault_ = f;
        faultLine_ = line;
    }

    // Bytes towards the program.
    std::function<void(const QByteArray&)> send;
    // Every byte in ("in") and out ("out"), for a trace.
    std::function<void(const char* way, const QByteArray&)> log;

    // Bytes from the program.
    void receive(const QByteArray& bytes);
    // Sends every setting of the variant.
    void report();
    // True when no set of lines is being taken.
    bool idle() const { return between(); }

    // Every byte received, and the lines taken (without their ends).
    const QByteArray& received() const { return received_; }
    const QList<QByteArray>& lines() const { return lines_; }
    // Settings taken by the last complete set of lines.
    int setsTaken() const { return setsTaken_; }

private:
    void reply(const QList<QByteArray>& lines);
    void out(const QByteArray& bytes);
    bool between() const { return taking_.isEmpty() && pending_.isEmpty(); }
    void take(const QByteArray& line);

    Kind kind_;
    Settings settings_;
    Fault fault_ = Fault::None;
    int faultLine_ = 0;
    QByteArray received_;
    QByteArray pending_;
    QList<QByteArray> lines_;
    QList<QByteArray> taking_; // lines of the set being taken
    int replyLine_ = 0;        // reply lines sent in this set
    int setsTaken_ = 0;
};

// The module on a pseudo-terminal: the program opens devicePath() as its
// serial port.
class PtyModule {
public:
    explicit PtyModule(Kind kind = Kind::QtvOnly);
    ~PtyModule();
    bool open();
    QByteArray devicePath() const;
    Module& module() { return module_; }

private:
    Module module_;
    boardsim::PseudoTerminal* pty_;
};

} // namespace expandersim
