/*
 * Maps each element type tag to the kind of box that shows it and to its poll-mask bit. Converts
 * raw point values to and from the text a number format shows. Walks a GraphicsFile's elements to
 * build a board's poll mask, to test for one element, and to list the boards a screen uses, which
 * nextBoard then scans one board per call.
 */
#include "screens/graphics/elements.h"

#include "common/format.h"
#include "common/numtext.h"

#include <QRegularExpression>

namespace tvx::screens {

namespace {

struct TagInfo {
    const char* tag;
    BoxKind kind;
    int bit;
};

// In the order the poll mask tests them.
constexpr TagInfo kTags[] = {
    {"AIDATA", BoxKind::Value, 2},        {"VAVDATA", BoxKind::Value, 32},
    {"DIDATA", BoxKind::Value, 1},        {"DODATA", BoxKind::Value, 1},
    {"AODATA", BoxKind::Value, 4},        {"VAVAODODIDATA", BoxKind::Value, 64},
    {"AOSETPOINT", BoxKind::Entry, 4},    {"SETPOINTDATA", BoxKind::Entry, 8},
    {"SCHEDULEDATA", BoxKind::Entry, 16}, {"SCHEDULEPOSITIONDATA", BoxKind::Entry, 16},
    {"METERDATA", BoxKind::Value, 128},   {"LOGICVAR", BoxKind::Logic, 256},
    {"QORLOGICVAR", BoxKind::Logic, 512},
};

const TagInfo* info(QStringView tag)
{
    for (const TagInfo& t : kTags)
        if (tag == QLatin1String(t.tag))
            return &t;
    return nullptr;
}

bool isNumber(const QString& text)
{
    // Only the start is anchored, so leading blanks and trailing text are allowed: " 12abc" counts
    // as a number, while "ON", "." and empty text do not.
    static const QRegularExpression re(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    return re.match(text).hasMatch();
}

Shown scaled(double v, const QString& text, QStringView format)
{
    static const struct {
        const char* format;
        double factor;
        const char16_t* picture;
    } kFormats[] = {{"000.0", 0.1, u"0.0"}, {"00.00", 0.01, u"0.00"}, {"0.000", 0.001, u"0.000"}, {".0000", 0.0001, u"0.0000"}};
    for (const auto& f : kFormats)
        if (format == QLatin1String(f.format))
            return {fmt(numval(numstr(v * f.factor)), f.picture), std::nullopt};
    if (format == u"ON-OFF")
        return v > 0 ? Shown{QStringLiteral("ON"), kOnColour} : Shown{QStringLiteral("OFF"), kOffColour};
    return {text, std::nullopt};
}

} // namespace

BoxKind boxKind(QStringView tag)
{
    const TagInfo* t = info(tag);
    return t ? t->kind : BoxKind::None;
}

int pollBit(QStringView tag)
{
    const TagInfo* t = info(tag);
    return t ? t->bit : 0;
}

QString boxName(const QString& name, const QString& tag)
{
    QString n = name;
    for (QChar c : {u' ', u'-', u'*', u'.', u'/', u'\\', u'(', u')'})
        n.replace(c, QLatin1Char('_'));
    return n + QLatin1Char('_') + tag;
}

double formatFactor(QStringView format)
{
    if (format == u"000.0")
        return 10;
    if (format == u"00.00")
        return 100;
    if (format == u"0.000")
        return 1000;
    if (format == u".0000")
        return 10000;
    return 0;
}

Shown formatValue(const QString& text, QStringView format)
{
    double v = numval(text);
    QString t = text;
    // Reads the value as a signed 16-bit number: 65036 becomes -500. The text is rewritten as
    // well, so formats without a factor show "-500" too.
    if (v >= 32768) {
        v -= 65536;
        t = numstr(v);
    }
    return scaled(v, t, format);
}

Shown formatLogicValue(const QString& text, QStringView format)
{
    return scaled(numval(text), text, format);
}

QString unformatValue(const QString& text, QStringView format)
{
    if (!isNumber(text))
        return text;
    const double f = formatFactor(format);
    // Formats with factor 0 ("0000", "ON-OFF") multiply by 1. "-50.0" under "000.0" gives -500,
    // which is stored as 65036.
    double v = numval(text) * (f > 0 ? f : 1);
    if (v < 0)
        v += 65536;
    return numstr(v);
}

std::optional<double> unformatEntry(const QString& text, QStringView format)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    if (!isNumber(text))
        return std::nullopt;
    const double f = formatFactor(format);
    // There is no 65536 wrap here: the sign stays, so "-50.0" gives -500.
    return numval(text) * (f > 0 ? f : 1);
}

int pollMask(const GraphicsFile& file, int screen, const QString& address)
{
    const double board = numval(address);
    int mask = 0;
    file.forEachElement([&](int, const Element& e) {
        // Board and screen are compared by numeric value. An AIDATA element and a METERDATA
        // element on the board give 2 | 128 = 130.
        if (numval(e[4]) == board && numval(e[1]) == screen)
            mask |= pollBit(e.tag());
    });
    return mask;
}

bool hasElement(const GraphicsFile& file, int screen, const QString& address, QStringView tag, int point)
{
    const double board = numval(address);
    bool found = false;
    file.forEachElement([&](int, const Element& e) {
        found = found ||
                (numval(e[4]) == board && numval(e[1]) == screen && e.tag() == tag && e.point() == point);
    });
    return found;
}

BoardTable boardsUsed(const GraphicsFile& file, int screen)
{
    BoardTable used{};
    file.forEachElement([&](int, const Element& e) {
        const int a = e.address();
        // address() and screen() return -1 for fields that are not whole numbers in range, so such
        // elements mark no board.
        if (a >= 0 && e.screen() == screen)
            used[static_cast<std::size_t>(a)] = true;
    });
    return used;
}

std::optional<int> nextBoard(const BoardTable& used, int& addresspos)
{
    if (addresspos < 0)
        addresspos = 0;
    for (; addresspos <= 255; ++addresspos)
        if (used[static_cast<std::size_t>(addresspos)])
            return addresspos;
    // Example: boards 3 and 7 are used and addresspos is 4. The call returns 7, and the caller
    // moves to 8. The next call finds no board and restarts the scan at 1, so board 0 is reached
    // only when addresspos starts at 0 or below.
    addresspos = 1;
    return std::nullopt;
}

} // namespace tvx::screens
