#include "common/format.h"

#include "common/numtext.h"

#include <cmath>

namespace tvx {

namespace {

bool isPlace(QChar c) { return c == u'0' || c == u'#'; }

// Rounds |v| to dec decimals, halves away from zero, and returns the digits
// before and after the point. Works on the shortest decimal text of the value
// so that 2.675 rounds as written, not as its binary neighbour.
void decimalDigits(double v, int dec, QString& intPart, QString& fracPart)
{
    QString s = QString::number(std::fabs(v), 'f', 15);
    // Trim to 15 significant digits first (the precision the program keeps).
    {
        const QString g = QString::number(std::fabs(v), 'g', 15);
        if (!g.contains(u'e'))
            s = g;
    }
    qsizetype dot = s.indexOf(u'.');
    QString ip = dot < 0 ? s : s.left(dot);
    QString fp = dot < 0 ? QString() : s.mid(dot + 1);
    while (fp.size() < dec + 1)
        fp += u'0';
    const bool up = fp[dec] >= u'5';
    fp = fp.left(dec);
    QString all = ip + fp;
    if (up) {
        int i = all.size() - 1;
        while (i >= 0) {
            if (all[i] == u'9') {
                all[i] = u'0';
                --i;
            } else {
                all[i] = QChar(all[i].unicode() + 1);
                break;
            }
        }
        if (i < 0)
            all.prepend(u'1');
    }
    intPart = all.left(all.size() - dec);
    fracPart = all.right(dec);
    // Leading zeros of the whole part carry no digit of their own.
    while (intPart.startsWith(u'0'))
        intPart.remove(0, 1);
}

} // namespace

QString fmt(double value, QStringView pattern)
{
    // Split the pattern at its decimal point.
    const qsizetype dot = pattern.indexOf(u'.');
    const QStringView intPat = dot < 0 ? pattern : pattern.left(dot);
    const QStringView fracPat = dot < 0 ? QStringView() : pattern.mid(dot + 1);

    // Fraction places and the number of them that always show.
    int dec = 0, minDec = 0;
    for (qsizetype i = 0; i < fracPat.size(); ++i) {
        if (isPlace(fracPat[i])) {
            ++dec;
            if (fracPat[i] == u'0')
                minDec = dec;
        }
    }

    // Whole-number places; a comma between two of them asks for grouping.
    int places = 0, minInt = 0;
    bool grouping = false, seenZero = false;
    qsizetype firstPlace = -1, lastPlace = -1;
    for (qsizetype i = 0; i < intPat.size(); ++i) {
        if (isPlace(intPat[i])) {
            if (firstPlace < 0)
                firstPlace = i;
            lastPlace = i;
            ++places;
            if (intPat[i] == u'0')
                seenZero = true;
            if (seenZero)
                ++minInt;
        }
    }
    for (qsizetype i = 0; i < intPat.size(); ++i)
        if (intPat[i] == u',' && i > firstPlace && i < lastPlace && firstPlace >= 0)
            grouping = true;

    QString ip, fp;
    decimalDigits(value, dec, ip, fp);
    while (fp.size() > minDec && fp.endsWith(u'0'))
        fp.chop(1);
    while (ip.size() < minInt)
        ip.prepend(u'0');
    const bool negative = value < 0 && ((!ip.isEmpty() && ip.count(u'0') != ip.size()) || fp.count(u'0') != fp.size());

    QString out;
    if (grouping) {
        // Literal text before the first place, the grouped digits, then what
        // follows the last place.
        QString grouped;
        for (qsizetype i = 0; i < ip.size(); ++i) {
            if (i > 0 && (ip.size() - i) % 3 == 0)
                grouped += u',';
            grouped += ip[i];
        }
        out = intPat.left(firstPlace).toString() + grouped + intPat.mid(lastPlace + 1).toString().remove(u',');
    } else {
        // Digits fill the places from the right; extra digits go with the
        // leftmost place. Literals between places stay where they stand.
        QString rev;
        qsizetype d = ip.size() - 1;
        for (qsizetype i = intPat.size() - 1; i >= 0; --i) {
            const QChar c = intPat[i];
            if (isPlace(c)) {
                if (i == firstPlace) {
                    while (d >= 0)
                        rev += ip[d--];
                } else if (d >= 0) {
                    rev += ip[d--];
                }
            } else if (c == u',') {
                // scaling commas are not used by the program's patterns
            } else {
                rev += c;
            }
        }
        if (firstPlace < 0) // no places at all: the digits follow the literal text
            while (d >= 0)
                rev.prepend(ip[d--]);
        std::reverse(rev.begin(), rev.end());
        out = rev;
    }

    if (dot >= 0) {
        out += u'.';
        qsizetype f = 0;
        for (qsizetype i = 0; i < fracPat.size(); ++i) {
            if (isPlace(fracPat[i])) {
                if (f < fp.size())
                    out += fp[f];
                ++f;
            } else {
                out += fracPat[i];
            }
        }
    }
    if (negative)
        out.prepend(u'-');
    return out;
}

QString fmt(QStringView text, QStringView pattern) { return fmt(numval(text), pattern); }

} // namespace tvx
