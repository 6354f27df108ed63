#include "screens/logic/logicprogram.h"

#include "common/cp1252.h"
#include "common/numtext.h"
#include "common/userfile.h"

#include <QRegularExpression>

namespace tvx::logic {

namespace {

struct Range {
    long long lo, hi;
};

// Board variables whose kind is 1; every address not listed in either table
// is of kind 9.
constexpr Range kKind1[] = {
    {24, 24},       {64, 64},       {68, 68},       {72, 72},       {76, 76},       {80, 80},
    {84, 84},       {88, 88},       {92, 92},       {1159, 1166},   {1168, 1175},   {1177, 1184},
    {1186, 1193},   {1195, 1202},   {1204, 1211},   {1213, 1220},   {1222, 1229},   {1304, 1304},
    {1314, 1314},   {1324, 1324},   {1334, 1334},   {1711, 1727},   {1759, 1774},   {1777, 1777},
    {1783, 1783},   {1789, 1789},   {1795, 1795},   {1801, 1801},   {1807, 1807},   {1813, 1813},
    {1819, 1819},   {1823, 1854},   {1865, 1869},   {10074, 14074}, {61026, 61026}, {61028, 61028},
    {61031, 61031}, {61034, 61034}, {61037, 61037}, {61040, 61040}, {61043, 61043}, {61046, 61046},
    {61049, 61049}, {61051, 61051}, {63763, 63863},
};
constexpr Range kKind5[] = {
    {7, 7},       {134, 141},   {445, 445},   {853, 873},   {1258, 1267},   {1375, 1380},
    {1635, 1650}, {1662, 1662}, {1665, 1665}, {1668, 1668}, {1671, 1671},   {63999, 64062},
};

template <std::size_t N>
bool inRanges(const Range (&table)[N], long long v)
{
    for (const Range& r : table)
        if (v >= r.lo && v <= r.hi)
            return true;
    return false;
}

QString syntaxLine(int n)
{
    return QStringLiteral("Syntax Error Line %1").arg(n);
}

// A number as a statement or data file writes it: optional sign, digits,
// optional fraction; blanks anywhere are ignored.
bool isNumber(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)$)"));
    QString t = text;
    t.remove(QLatin1Char(' '));
    return re.match(t).hasMatch();
}

// The value of a number token (blanks ignored), as decimal text.
QString numberText(const QString& text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    return numstr(numval(t));
}

// Character scanner over one line, position p from 0.
class Scanner {
public:
    explicit Scanner(const QString& line) : s_(line) {}
    // Appends the characters from p up to the first of `stops` (not taken).
    // False when the line ended first (p then stands at its end).
    bool collect(QString& out, QStringView stops)
    {
        while (p_ < s_.size()) {
            if (stops.contains(s_[p_]))
                return true;
            out += s_[p_++];
        }
        return false;
    }
    bool atEnd() const { return p_ >= s_.size(); }
    QChar cur() const { return atEnd() ? QChar() : s_[p_]; }
    void skip(int k = 1) { p_ += k; }
    // The text at p starts with `word`: step over it.
    bool take(QStringView word, Qt::CaseSensitivity cs = Qt::CaseSensitive)
    {
        if (QStringView(s_).mid(p_).startsWith(word, cs)) {
            p_ += static_cast<int>(word.size());
            return true;
        }
        return false;
    }
    int pos() const { return p_; }
    void setPos(int p) { p_ = p; }
    const QString& text() const { return s_; }

private:
    const QString& s_;
    int p_ = 0;
};

bool isOperator(const QString& op)
{
    return opCode(op) != 0;
}

// A word in an operand place that is not the keyword: a number, or a fault
// (a lower-case or misspelt keyword, a name, a missing value).
bool isConstantWord(const QString& w)
{
    return isNumber(w);
}

} // namespace

int varKind(long long a)
{
    if (inRanges(kKind1, a))
        return 1;
    if (inRanges(kKind5, a))
        return 5;
    return 9;
}

int opCode(const QString& op)
{
    const QString t = op.trimmed();
    if (t == QLatin1String(">"))
        return 1;
    if (t == QLatin1String("<"))
        return 2;
    if (t == QLatin1String(">="))
        return 3;
    if (t == QLatin1String("<="))
        return 4;
    if (t == QLatin1String("="))
        return 5;
    return 0;
}

QString fileErrorText(int number, const QString& description)
{
    return QStringLiteral("File Creation Error  %1   %2").arg(number).arg(description);
}

std::optional<Tokens> scanStatement(const QString& line, int n, QString* error)
{
    Tokens t;
    Scanner sc(line);
    auto fail = [&](const QString& msg) -> std::optional<Tokens> {
        if (error)
            *error = msg;
        return std::nullopt;
    };
    const QString bad = syntaxLine(n);

    // IF VAR a op: the first R of the line, in either case, ends the
    // keyword. The keyword of a variable operand (after AND or OR, and after
    // THEN) may be written in either case too; VAR in a value's place and
    // after ELSE must be upper-case, as the scan takes anything else for a
    // constant.
    const int r = static_cast<int>(line.indexOf(QLatin1Char('R'), 0, Qt::CaseInsensitive));
    if (r < 2 || line.mid(r - 2, 3).compare(QLatin1String("VAR"), Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("Syntax Error Could Not Find IF VAR!!"));
    sc.setPos(r + 1);
    if (!sc.collect(t[1], u"><=") || !isNumber(t[1]))
        return fail(bad);
    if (!sc.collect(t[2], u" ") || !isOperator(t[2]))
        return fail(bad);
    sc.skip();

    // b: a constant, or VAR and its number
    QString word;
    const bool ended = !sc.collect(word, u" ");
    if (!ended && word != QLatin1String("VAR")) {
        if (!isConstantWord(word))
            return fail(bad);
        t[4] = word;
        sc.skip();
    } else {
        t[3] = word;
        if (ended || sc.cur() != QLatin1Char(' ') || !sc.collect(t[4], u"TAO") || !isNumber(t[4]))
            return fail(bad);
    }

    // AND / OR: VAR c op d
    if (!sc.take(u"THEN ")) {
        if (!sc.collect(t[5], u" ") || (t[5] != QLatin1String("AND") && t[5] != QLatin1String("OR")))
            return fail(bad);
        if (!sc.take(u" VAR ", Qt::CaseInsensitive))
            return fail(bad);
        if (!sc.collect(t[6], u" ") || !isNumber(t[6]))
            return fail(bad);
        sc.skip();
        if (!sc.collect(t[7], u" ") || !isOperator(t[7]))
            return fail(bad);
        sc.skip();
        word.clear();
        if (sc.collect(word, u" ") && word != QLatin1String("VAR")) {
            if (!isConstantWord(word))
                return fail(bad);
            t[9] = word;
        } else {
            t[8] = word;
            if (word != QLatin1String("VAR"))
                return fail(bad);
            sc.skip();
            if (!sc.collect(t[9], u" ") || !isNumber(t[9]))
                return fail(bad);
        }
        if (!sc.take(u" THEN "))
            return fail(bad);
    }

    // THEN VAR t = v
    if (!sc.take(u"VAR ", Qt::CaseInsensitive))
        return fail(bad);
    if (!sc.collect(t[10], u" ") || !isNumber(t[10]))
        return fail(bad);
    sc.skip();
    // The word after the target is its "=" and is stepped over unread, so
    // "==" or ":=" there gives the same statement.
    word.clear();
    if (!sc.collect(word, u" "))
        return fail(bad);
    sc.skip();
    const QString noSemicolon = bad + QStringLiteral("  No Semicolon");
    word.clear();
    bool found = sc.collect(word, u" ;");
    if (found && word != QLatin1String("VAR")) {
        t[12] = word;
    } else {
        t[11] = word;
        if (!found)
            return fail(noSemicolon);
        if (word != QLatin1String("VAR") || sc.cur() != QLatin1Char(' '))
            return fail(bad);
        sc.skip();
        if (!sc.collect(t[12], u" ;"))
            return fail(noSemicolon);
    }
    if (!isConstantWord(t[12]))
        return fail(bad);
    if (sc.cur() == QLatin1Char(';'))
        return t;

    // ELSE VAR e = w;
    const QString elseTarget = QStringLiteral("Syntax Error Else Statment Line %1").arg(n);
    sc.skip();
    if (!sc.take(u"ELSE VAR ")) {
        // The ELSE target runs off the line (nothing after the character
        // that follows the R of its VAR is ended by a blank): that is the
        // ELSE statement's own fault.
        const qsizetype r = line.indexOf(QLatin1Char('R'), sc.pos());
        if (r >= 0 && line.indexOf(QLatin1Char(' '), r + 2) < 0)
            return fail(elseTarget);
        return fail(bad);
    }
    if (!sc.collect(t[13], u" "))
        return fail(elseTarget);
    if (!isNumber(t[13]))
        return fail(bad);
    sc.skip();
    word.clear();
    if (!sc.collect(word, u" "))
        return fail(QStringLiteral("Syntax Error Else Statement Line#%1").arg(n));
    sc.skip();
    word.clear();
    found = sc.collect(word, u" ;");
    if (found && word != QLatin1String("VAR")) {
        t[15] = word;
    } else {
        t[14] = word;
        if (!found)
            return fail(noSemicolon);
        if (word != QLatin1String("VAR") || sc.cur() != QLatin1Char(' '))
            return fail(bad);
        sc.skip();
        found = sc.collect(t[15], u" ;");
    }
    if (!isConstantWord(t[15]))
        return fail(bad);
    if (!found)
        return fail(noSemicolon);
    if (sc.cur() != QLatin1Char(';'))
        return fail(bad);
    return t;
}

std::optional<CompiledStatement> buildStatement(const Tokens& tokens, int n, QString* error)
{
    Tokens t = tokens;
    for (int i : {1, 4, 6, 9, 10, 12, 13, 15})
        t[i] = numberText(t[i]);
    // Every number fits 16 bits (negatives stored + 65536); A has no such
    // adjustment and takes -255..-1 as its low byte only. The range is
    // checked on the number as written, before it becomes a whole number:
    // a number of any length is refused, never cut.
    std::array<long long, 16> whole{};
    for (int i : {1, 4, 6, 9, 10, 12, 13, 15}) {
        const double v = roundEven(numval(t[i]));
        const double lowest = i == 1 ? -255.0 : -65536.0;
        if (!(v >= lowest && v <= 65535.0)) {
            if (error)
                *error = fileErrorText(kErrOverflow, QStringLiteral("Overflow (line %1)").arg(n));
            return std::nullopt;
        }
        whole[static_cast<std::size_t>(i)] = static_cast<long long>(v);
    }
    auto value = [&](int i) { return whole[static_cast<std::size_t>(i)]; };
    const long long a = value(1);

    std::array<int, 16> k{};
    k[1] = varKind(a);
    k[2] = opCode(t[2]);
    k[4] = varKind(value(4)) + (t[3].isEmpty() ? 2 : 0);
    if (!t[5].isEmpty()) {
        const QString c = t[5].trimmed();
        k[5] = c == QLatin1String("AND") ? 6 : c == QLatin1String("OR") ? 7 : 0;
        k[6] = varKind(value(6));
        k[7] = opCode(t[7]);
    }
    k[9] = varKind(value(9)) + (t[8].isEmpty() ? 2 : 0);
    if (value(10) != 0)
        k[10] = varKind(value(10));
    k[12] = t[11].isEmpty() ? k[10] + 2 : varKind(value(12));
    if (value(13) != 0) {
        k[13] = varKind(value(13));
        k[15] = t[14].isEmpty() ? k[13] + 2 : varKind(value(15));
    }

    CompiledStatement out;
    out.line = n;
    Block& b = out.block;
    auto put = [&](int at, long long v) {
        const long long w = v < 0 ? v + 65536 : v;
        b[at] = static_cast<std::uint8_t>(w / 256);
        b[at + 1] = static_cast<std::uint8_t>(w % 256);
    };
    b[0] = static_cast<std::uint8_t>(k[1]);
    b[1] = 0;
    b[2] = static_cast<std::uint8_t>(a < 0 ? a & 0xFF : a % 256);
    if (a >= 0)
        b[1] = static_cast<std::uint8_t>(a / 256);
    b[3] = static_cast<std::uint8_t>(k[2]);
    b[4] = static_cast<std::uint8_t>(k[4]);
    put(5, value(4));
    b[7] = static_cast<std::uint8_t>(k[5]);
    b[8] = static_cast<std::uint8_t>(k[6]);
    put(9, value(6));
    b[11] = static_cast<std::uint8_t>(k[7]);
    b[12] = static_cast<std::uint8_t>(k[9]);
    put(13, value(9));
    b[15] = static_cast<std::uint8_t>(k[10]);
    put(16, value(10));
    b[18] = static_cast<std::uint8_t>(k[12]);
    put(19, value(12));
    b[21] = static_cast<std::uint8_t>(k[13]);
    put(22, value(13));
    b[24] = static_cast<std::uint8_t>(k[15]);
    put(25, value(15));

    const QString star = QStringLiteral("*");
    QString line;
    auto add = [&](const QString& s) { line += s + star; };
    auto addNum = [&](int v) { add(QString::number(v)); };
    addNum(k[1]);  add(t[1]);  addNum(k[2]);
    addNum(k[4]);  add(t[4]);  addNum(k[5]);
    addNum(k[6]);  add(t[6]);  addNum(k[7]);
    addNum(k[9]);  add(t[9]);
    addNum(k[10]); add(t[10]);
    addNum(k[12]); add(t[12]);
    addNum(k[13]); add(t[13]);
    addNum(k[15]); add(t[15]);
    out.kindsLine = line;
    return out;
}

EnableBlock enableBlock(int base, int endAddr)
{
    return {1,
            static_cast<std::uint8_t>(base / 256),
            static_cast<std::uint8_t>(base % 256),
            static_cast<std::uint8_t>(endAddr / 256),
            static_cast<std::uint8_t>(endAddr % 256),
            static_cast<std::uint8_t>(base / 256),
            static_cast<std::uint8_t>(base % 256)};
}

std::optional<CompiledProgram> compileProgram(const QStringList& lines, bool extended, CompileError* error)
{
    auto fail = [&](const QString& msg) -> std::optional<CompiledProgram> {
        if (error)
            error->message = msg;
        return std::nullopt;
    };
    if (lines.size() > kMaxLines)
        return fail(fileErrorText(kErrSubscript, QStringLiteral("Subscript out of range")));

    CompiledProgram prog;
    prog.base = programBase(extended);
    prog.lineCount = static_cast<int>(lines.size());
    prog.endAddr = prog.base + kBlockSize * prog.lineCount;
    for (int n = 0; n < lines.size(); ++n) {
        const QString& line = lines[n];
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        QString msg;
        const auto tokens = scanStatement(line, n, &msg);
        if (!tokens)
            return fail(msg);
        auto st = buildStatement(*tokens, n, &msg);
        if (!st)
            return fail(msg);
        st->echo = line.left(line.indexOf(QLatin1Char(';')) < 0 ? line.size() : line.indexOf(QLatin1Char(';')));
        prog.statements.push_back(std::move(*st));
        // The normal area ends where board variables begin; the Extended
        // area is bounded by the line buffer and the end address alone.
        if (!extended && static_cast<int>(prog.statements.size()) > kMaxBlocks)
            return fail(QStringLiteral("Program Too Long: the program area holds %1 statements (line %2)")
                            .arg(kMaxBlocks)
                            .arg(n));
    }
    if (prog.endAddr > 0xFFFF)
        return fail(fileErrorText(kErrOverflow, QStringLiteral("Overflow (end address beyond FFFF)")));
    prog.enable = enableBlock(prog.base, prog.endAddr);
    return prog;
}

QString statementText(const std::uint8_t* b, QString& lastOp)
{
    auto num = [&](int at) { return QString::number(b[at] * 256 + b[at + 1]); };
    auto prefix = [&](int kindAt) { return (b[kindAt] & 2) ? QString() : QStringLiteral("VAR "); };
    auto opText = [&](int code) {
        static const char* const texts[] = {nullptr, ">", "<", ">=", "<=", "="};
        if (code >= 1 && code <= 5)
            lastOp = QLatin1String(texts[code]);
        return lastOp;
    };
    QString s = QStringLiteral("IF VAR ") + num(1) + QLatin1Char(' ');
    s += opText(b[3]) + QLatin1Char(' ');
    if (b[4] == 0)
        return s;
    s += prefix(4) + num(5);
    if (b[7] != 0) {
        if (b[7] == 6)
            s += QStringLiteral(" AND ");
        else if (b[7] == 7)
            s += QStringLiteral(" OR ");
        else
            s += QStringLiteral(" ?? ");
        if (b[8] == 0)
            return s;
        s += prefix(8) + num(9) + QLatin1Char(' ') + opText(b[11]) + QLatin1Char(' ');
        if (b[12] == 0)
            return s;
        s += prefix(12) + num(13) + QLatin1Char(' ');
    }
    s += QStringLiteral(" THEN ");
    if (b[15] == 0)
        return s;
    s += prefix(15) + num(16) + QStringLiteral(" = ");
    if (b[18] == 0)
        return s;
    s += prefix(18) + num(19) + QLatin1Char(' ');
    if (b[21] == 0)
        return s;
    s += QStringLiteral(" ELSE ") + prefix(21) + num(22) + QStringLiteral(" = ");
    if (b[24] == 0)
        return s;
    s += prefix(24) + num(25) + QLatin1Char(' ');
    return s;
}

std::optional<QStringList> splitLines(const QByteArray& bytes, QString* error)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines << fromCp1252(bytes.constData() + start, i - start);
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
        if (lines.size() > kMaxLines)
            break;
    }
    if (start < n && lines.size() <= kMaxLines)
        lines << fromCp1252(bytes.constData() + start, n - start);
    if (lines.size() > kMaxLines) {
        if (error)
            *error = fileErrorText(kErrSubscript, QStringLiteral("Subscript out of range"));
        return std::nullopt;
    }
    return lines;
}

std::optional<QStringList> readLines(const QString& path, QString* error)
{
    QByteArray bytes;
    FileError e;
    if (!readUserFile(path, kMaxFileBytes, bytes, &e)) {
        if (error)
            *error = fileErrorText(e.number, e.description);
        return std::nullopt;
    }
    return splitLines(bytes, error);
}

} // namespace tvx::logic
