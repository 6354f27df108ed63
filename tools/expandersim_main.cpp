// expandersim: a simulated network expander module on a pseudo-terminal, to
// run Qelnet against without a module.
//
//   expandersim [--variant qtv|mac|full] [--report S]
//               [--fault silent|drop:N|extra|crlf|noise]
//
// It prints the pseudo-terminal's path (point Qelnet's "Comm Port" n at it
// with TOLVANEX_PORT<n>=path), reports its settings whenever Enter is pressed
// and, with --report, every S seconds while no set of lines is being taken.
// It echoes every line it takes and prints every byte in and out.

#include "expandersim/module.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("expandersim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated network expander module"));
    p.addHelpOption();
    const QCommandLineOption variant(QStringLiteral("variant"),
                                     QStringLiteral("Module variant: qtv, mac or full (default qtv)."),
                                     QStringLiteral("V"), QStringLiteral("qtv"));
    const QCommandLineOption report(QStringLiteral("report"),
                                    QStringLiteral("Report the settings every S seconds (0: never)."),
                                    QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption fault(QStringLiteral("fault"),
                                   QStringLiteral("Answer wrongly: silent, drop:N, extra, crlf or noise."),
                                   QStringLiteral("F"));
    p.addOptions({variant, report, fault});
    p.process(app);

    expandersim::Kind kind = expandersim::Kind::QtvOnly;
    const QString v = p.value(variant);
    if (v == QLatin1String("mac"))
        kind = expandersim::Kind::QtvWithMac;
    else if (v == QLatin1String("full"))
        kind = expandersim::Kind::Full;
    else if (v != QLatin1String("qtv")) {
        std::fprintf(stderr, "expandersim: unknown variant %s\n", qPrintable(v));
        return 2;
    }

    expandersim::PtyModule pty(kind);
    expandersim::Module& m = pty.module();
    if (p.isSet(fault)) {
        const QString f = p.value(fault);
        if (f == QLatin1String("silent"))
            m.setFault(expandersim::Fault::Silent);
        else if (f.startsWith(QLatin1String("drop:")))
            m.setFault(expandersim::Fault::DropLine, f.mid(5).toInt());
        else if (f == QLatin1String("extra"))
            m.setFault(expandersim::Fault::ExtraLine);
        else if (f == QLatin1String("crlf"))
            m.setFault(expandersim::Fault::CrLf);
        else if (f == QLatin1String("noise"))
            m.setFault(expandersim::Fault::Noise);
        else {
            std::fprintf(stderr, "expandersim: unknown fault %s\n", qPrintable(f));
            return 2;
        }
    }
    if (!pty.open()) {
        std::fprintf(stderr, "expandersim: cannot open a pseudo-terminal\n");
        return 1;
    }

    QTextStream out(stdout);
    m.log = [&out](const char* way, QByteArray b) {
        out << way << ": " << QString::fromLatin1(b.replace('\r', "\\r").replace('\n', "\\n")) << Qt::endl;
    };
    out << "expander module on " << pty.devicePath() << Qt::endl;

    // Reports come only between sets: never into a set being taken.
    QTimer reporter;
    QObject::connect(&reporter, &QTimer::timeout, [&m] {
        if (m.idle())
            m.report();
    });
    const double every = p.value(report).toDouble();
    if (every > 0)
        reporter.start(int(every * 1000));
    QSocketNotifier keys(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&keys, &QSocketNotifier::activated, [&m, &keys] {
        char buf[256];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0)
            keys.setEnabled(false); // end of input: no more reports on demand
        else if (m.idle())
            m.report();
    });
    out << "press Enter to make the module report its settings" << Qt::endl;
    return app.exec();
}
