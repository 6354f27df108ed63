/*
 * Maps the 24 title indexes onto the four title arrays of form1().globals and tracks each title's
 * origin. Both origin arrays have kCount + 1 slots, so indexes 1..24 are used directly and slot 0
 * is never touched. fromBoardFile sets them from the current titles; saved and isTyped read them;
 * typed marks one.
 */
#include "app/titles.h"

#include "app/form1.h"
#include "common/command.h"

#include <array>

namespace tvx::titles {

namespace {
struct Origins {
    std::array<bool, kCount + 1> saved{};
    std::array<command::Tie, kCount + 1> typed{};
};
Origins& origins()
{
    static Origins o;
    return o;
}
} // namespace

void fromBoardFile()
{
    Origins& o = origins();
    for (int i = 1; i <= kCount; ++i) {
        const QString& t = title(i);
        // A title counts as saved only when it is non-empty and differs from its default; title 3
        // equal to "     Output 3" is not saved.
        o.saved[static_cast<size_t>(i)] = !t.isEmpty() && t != defaultTitle(i);
        o.typed[static_cast<size_t>(i)].clear();
    }
}

bool saved(int index)
{
    return index >= 1 && index <= kCount && origins().saved[static_cast<size_t>(index)];
}

void typed(int index)
{
    if (index >= 1 && index <= kCount)
        origins().typed[static_cast<size_t>(index)].make({moment::kJob, moment::kBoardFile});
}

bool isTyped(int index)
{
    return index >= 1 && index <= kCount && origins().typed[static_cast<size_t>(index)].holds();
}

QString& title(int index)
{
    Form1::GlobalFields& g = form1().globals;
    // Any index outside 1..24 gets a shared static string, cleared on each such call. A write
    // through it never reaches form1 and is lost at the next bad index.
    static QString none;
    if (index >= 1 && index <= 8)
        return g.digiout[index - 1];
    if (index >= 9 && index <= 16)
        return g.alog[index - 9];
    if (index >= 17 && index <= 20)
        return g.dilog[index - 17];
    if (index >= 21 && index <= 24)
        return g.aolog[index - 21];
    none.clear();
    return none;
}

QString defaultTitle(int index)
{
    if (index >= 1 && index <= 8)
        return QStringLiteral("     Output ") + QString::number(index);
    if (index >= 9 && index <= 16)
        return QStringLiteral("     Input ") + QString::number(index - 8);
    if (index >= 17 && index <= 20)
        return QStringLiteral("Digital Input ") + QString::number(index - 16);
    if (index >= 21 && index <= 24)
        return QStringLiteral("Analog Output ") + QString::number(index - 20);
    return {};
}

QString digiout(int n)
{
    return n >= 1 && n <= 8 ? title(n) : QString();
}
QString alog(int n)
{
    return n >= 1 && n <= 8 ? title(8 + n) : QString();
}
QString dilog(int n)
{
    return n >= 1 && n <= 4 ? title(16 + n) : QString();
}
QString aolog(int n)
{
    return n >= 1 && n <= 4 ? title(20 + n) : QString();
}

QStringList inputList()
{
    QStringList out;
    for (int n = 1; n <= 8; ++n)
        out.append(alog(n));
    out.append(QStringLiteral("Zero"));
    return out;
}

int chosenNumber(const QStringList& titles, const QString& chosen)
{
    int number = -1;
    // k <= titles.size() bounds a shorter list. Entries past the eighth, such as "Zero" at
    // position 8 of inputList, are never compared.
    for (int k = 1; k <= 8 && k <= titles.size(); ++k)
        if (titles[k - 1] == chosen)
            number = k;
    if (chosen == QLatin1String("Zero"))
        number = 0;
    return number;
}

} // namespace tvx::titles
