#include "screens/logic/globaldata.h"

#include "common/numtext.h"


namespace tvx::logic {

namespace {

// A value by its leading number: blanks are ignored, an empty field is 0 and
// text after the number ends it ("8 volts" is 8), as the program compiler
// reads its numbers. Rounded to a whole number, halves to even.
double numberValue(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    return roundEven(numval(t));
}

} // namespace

std::array<std::uint8_t, 3> globalEnableBlock(int base)
{
    return {1, static_cast<std::uint8_t>(base / 256), static_cast<std::uint8_t>(base % 256)};
}

std::optional<GlobalProgram> compileGlobal(const QStringList& lines, bool extended, CompileError* error)
{
    auto fail = [&](const QString& msg) -> std::optional<GlobalProgram> {
        if (error)
            error->message = msg;
        return std::nullopt;
    };
    if (lines.size() > kMaxLines)
        return fail(fileErrorText(kErrSubscript, QStringLiteral("Subscript out of range")));

    GlobalProgram prog;
    prog.base = globalBase(extended);
    prog.lineCount = static_cast<int>(lines.size());
    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.isEmpty())
            continue;
        const QStringList commas = line.split(QLatin1Char(','));
        if (commas.size() < 4)
            return fail(QStringLiteral("Syntax Error Line %1").arg(n));
        // The fourth value runs to the first ";" after the third comma.
        const qsizetype third = line.indexOf(QLatin1Char(','), line.indexOf(QLatin1Char(','),
                                                                             line.indexOf(QLatin1Char(',')) + 1) + 1);
        const qsizetype semi = line.indexOf(QLatin1Char(';'), third + 1);
        if (semi < 0)
            return fail(QStringLiteral("No End ; to end Statement %1").arg(n));
        const QString fields[4] = {commas[0], commas[1], commas[2], line.mid(third + 1, semi - third - 1)};
        // Each value's range is checked before it becomes a whole number, so
        // a number of any length is refused, never cut.
        long long v[4];
        for (int i = 0; i < 4; ++i) {
            const double x = numberValue(fields[i]);
            const double lowest = i < 2 ? 0.0 : -255.0;
            const double highest = i < 2 ? 255.0 : 65535.0;
            if (!(x >= lowest && x <= highest))
                return fail(fileErrorText(kErrOverflow, QStringLiteral("Overflow (line %1)").arg(n)));
            v[i] = static_cast<long long>(x);
        }
        GlobalEntry e;
        e.line = n;
        e.echo = line.left(line.indexOf(QLatin1Char(';')));
        auto word = [](long long x, std::uint8_t* at) {
            at[0] = static_cast<std::uint8_t>(x < 0 ? 0 : x / 256);
            at[1] = static_cast<std::uint8_t>(x & 0xFF);
        };
        e.block[0] = static_cast<std::uint8_t>(v[0]);
        e.block[1] = static_cast<std::uint8_t>(v[1]);
        word(v[2], &e.block[2]);
        word(v[3], &e.block[4]);
        prog.entries.push_back(e);
        if (static_cast<int>(prog.entries.size()) > kMaxGlobalEntries)
            return fail(QStringLiteral("Too Many Data Blocks: the global area holds %1 entries (line %2)")
                            .arg(kMaxGlobalEntries)
                            .arg(n));
    }
    return prog;
}

const QStringList& globalStatusLabels()
{
    static const QStringList labels = {
        QStringLiteral("GENB = "),       QStringLiteral("RENB = "),     QStringLiteral("GBRD_CNT = "),
        QStringLiteral("G_PROCESS = "),  QStringLiteral("G_HOLD = "),   QStringLiteral("G_TIMER = "),
        QStringLiteral("GLOBAL_ACK = "), QStringLiteral("GTOUT = "),    QStringLiteral("GBRD_CNTER = "),
        QStringLiteral("RCNT = "),       QStringLiteral("COM_HOLD = "), QStringLiteral("COM_TIMER = "),
        QStringLiteral("CTENB = "),
    };
    return labels;
}

} // namespace tvx::logic
