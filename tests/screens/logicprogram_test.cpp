// The logic compiler, the enable block and the way back to statement text,
// without a board.

#include "screens/logic/logicprogram.h"

#include "support/specialfiles.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tvx::logic;

namespace {

// Formats a block as two-digit uppercase hex bytes joined by single spaces, the form of the
// expected strings; each snprintf writes "XX " and its terminator into the four-byte buffer, and
// pop_back drops the last space.
std::string hex(const Block& b)
{
    std::string s;
    char buf[4];
    for (std::uint8_t v : b) {
        std::snprintf(buf, sizeof buf, "%02X ", v);
        s += buf;
    }
    s.pop_back();
    return s;
}

// Compiles one line as the first line of a file.
CompiledProgram compileOne(const QString& line, bool extended = false)
{
    CompileError err;
    // Normal program area unless extended is asked for.
    auto p = compileProgram({line}, extended, &err);
    EXPECT_TRUE(p.has_value()) << line.toStdString() << ": " << err.message.toStdString();
    // On failure an empty program is returned, so the caller's size check fails instead of the
    // test throwing.
    return p.value_or(CompiledProgram{});
}

// The lines must be refused; the compiler's message is returned for exact comparison.
QString errorOf(const QStringList& lines)
{
    CompileError err;
    const auto p = compileProgram(lines, false, &err);
    EXPECT_FALSE(p.has_value()) << lines.join(QLatin1Char('|')).toStdString();
    return err.message;
}

} // namespace

// Each line compiles to one statement whose block must equal the 27 listed bytes exactly.
TEST(LogicCompiler, StatementsToBlocks)
{
    struct Case {
        const char* line;
        const char* block;
    } cases[] = {
        {"IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0;",
         "01 05 18 01 0B 00 64 06 05 00 07 05 01 06 AF 01 00 18 03 00 01 01 00 18 03 00 00"},
        {"IF VAR1304 > 100 THEN VAR 24 = 1;",
         "01 05 18 01 0B 00 64 00 00 00 00 00 0B 00 00 01 00 18 03 00 01 00 00 00 00 00 00"},
        {"IF VAR7 > -5 OR VAR 853 < 3 THEN VAR 24 = -1;",
         "05 00 07 01 0B FF FB 07 05 03 55 02 0B 00 03 01 00 18 03 FF FF 00 00 00 00 00 00"},
        {"IF VAR 7 >= VAR 1711 THEN VAR 134 = VAR 7;",
         "05 00 07 03 01 06 AF 00 00 00 00 00 0B 00 00 05 00 86 05 00 07 00 00 00 00 00 00"},
        // The THEN target in any kind-9 place; a first variable with blanks
        // before its operator; <= and < codes; a fraction rounds half to even.
        {"IF VAR 64 <= 2.5 THEN VAR 8 = 1;",
         "01 00 40 04 0B 00 02 00 00 00 00 00 0B 00 00 09 00 08 0B 00 01 00 00 00 00 00 00"},
        // An ELSE with a variable value; A from -255 to -1 keeps its low byte.
        {"IF VAR-1 < 0 THEN VAR 24 = 1 ELSE VAR 7 = VAR 853;",
         "09 00 FF 02 0B 00 00 00 00 00 00 00 0B 00 00 01 00 18 03 00 01 05 00 07 05 03 55"},
        // Top of the kind tables and just past them.
        {"IF VAR 63863 > 64062 AND VAR 64063 = 1 THEN VAR 0 = 65535;",
         "01 F9 77 01 07 FA 3E 06 09 FA 3F 05 0B 00 01 00 00 00 02 FF FF 00 00 00 00 00 00"},
        // The keyword of the first variable, the one after AND / OR and the
        // one after THEN in either case.
        {"IF VAR7 > 5 THEN var 8 = 1;",
         "05 00 07 01 0B 00 05 00 00 00 00 00 0B 00 00 09 00 08 0B 00 01 00 00 00 00 00 00"},
        {"IF var7 > 5 THEN VAR 8 = 1;",
         "05 00 07 01 0B 00 05 00 00 00 00 00 0B 00 00 09 00 08 0B 00 01 00 00 00 00 00 00"},
        {"IF VAR7 > 5 AND var 853 < 3 THEN Var 24 = 1;",
         "05 00 07 01 0B 00 05 06 05 03 55 02 0B 00 03 01 00 18 03 00 01 00 00 00 00 00 00"},
    };
    for (const Case& c : cases) {
        const CompiledProgram p = compileOne(QString::fromLatin1(c.line));
        ASSERT_EQ(p.statements.size(), 1u) << c.line;
        EXPECT_EQ(hex(p.statements[0].block), c.block) << c.line;
    }
}

// The word after a THEN or ELSE target stands for its "=" and is stepped over
// unread: any spelling of it gives the plain statement's block. A missing
// word is still refused.
TEST(LogicCompiler, TheWordAfterATargetIsSteppedOver)
{
    struct Case {
        const char* line;
        const char* plain;
    } cases[] = {
        {"IF VAR7 > 5 THEN VAR 8 == 1;", "IF VAR7 > 5 THEN VAR 8 = 1;"},
        {"IF VAR7 > 5 THEN VAR 8 := 1;", "IF VAR7 > 5 THEN VAR 8 = 1;"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR 9 == 2;", "IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR 9 = 2;"},
        {"IF VAR7 > 5 AND VAR 853 < 3 THEN VAR 24 := VAR 7 ELSE VAR 24 == VAR 853;",
         "IF VAR7 > 5 AND VAR 853 < 3 THEN VAR 24 = VAR 7 ELSE VAR 24 = VAR 853;"},
    };
    // Both spellings must compile, and block and kinds line must match the plain statement's.
    for (const Case& c : cases) {
        const CompiledProgram p = compileOne(QString::fromLatin1(c.line));
        const CompiledProgram q = compileOne(QString::fromLatin1(c.plain));
        ASSERT_EQ(p.statements.size(), 1u) << c.line;
        ASSERT_EQ(q.statements.size(), 1u) << c.plain;
        EXPECT_EQ(hex(p.statements[0].block), hex(q.statements[0].block)) << c.line;
        EXPECT_EQ(p.statements[0].kindsLine, q.statements[0].kindsLine) << c.line;
    }
}

// The kinds line starts with varKind(1304) = 1 and the address 1304, each field followed by '*';
// the echo drops the ';' and the trailing note.
TEST(LogicCompiler, KindsLineAndEcho)
{
    const CompiledProgram p =
        compileOne(QStringLiteral("IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0; note"));
    ASSERT_EQ(p.statements.size(), 1u);
    EXPECT_EQ(p.statements[0].kindsLine, QStringLiteral("1*1304*1*11*100*6*5*7*5*1*1711*1*24*3*1*1*24*3*0*"));
    EXPECT_EQ(p.statements[0].echo,
              QStringLiteral("IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0"));
    // A negative constant shows as written.
    const CompiledProgram q = compileOne(QStringLiteral("IF VAR7 > -5 THEN VAR 24 = -1;"));
    // An absent ELSE shows as four zero fields at the end.
    EXPECT_EQ(q.statements[0].kindsLine, QStringLiteral("5*7*1*11*-5*0*0*0*0*11*0*1*24*3*-1*0*0*0*0*"));
}

// varKind gives kind 1, 5 or 9; pairs such as 24/25 and 1166/1167 sit on range edges, and
// addresses in no range, including 0, -1 and 65535, give 9.
TEST(LogicCompiler, VariableKindTable)
{
    struct Case {
        long long addr;
        int kind;
    } cases[] = {
        {24, 1},    {25, 9},    {64, 1},    {65, 9},    {1159, 1},  {1166, 1},  {1167, 9},  {1229, 1},
        {1304, 1},  {1711, 1},  {1727, 1},  {1728, 9},  {1854, 1},  {1870, 9},  {10073, 9}, {10074, 1},
        {14074, 1}, {14075, 9}, {61026, 1}, {61027, 9}, {61051, 1}, {63762, 9}, {63763, 1}, {63863, 1},
        {7, 5},     {134, 5},   {141, 5},   {142, 9},   {445, 5},   {873, 5},   {1671, 5},  {63999, 5},
        {64062, 5}, {0, 9},     {-1, 9},    {65535, 9},
    };
    for (const Case& c : cases)
        EXPECT_EQ(varKind(c.addr), c.kind) << c.addr;
}

TEST(LogicCompiler, EnableBlockCountsEveryLine)
{
    QStringList lines;
    lines << QStringLiteral("; heating") << QString();
    for (int i = 0; i < 18; ++i)
        lines << QStringLiteral("IF VAR1304 > %1 THEN VAR 24 = 1;").arg(i);
    CompileError err;
    const auto p = compileProgram(lines, false, &err);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->statements.size(), 18u);
    EXPECT_EQ(p->statements[0].line, 2);
    const EnableBlock expect{0x01, 0xEE, 0x87, 0xF0, 0xA3, 0xEE, 0x87};
    EXPECT_EQ(p->enable, expect);

    // Extended mode with no statements still yields an enable block of its own.
    const auto ext = compileProgram({QStringLiteral("; only a comment")}, true, &err);
    ASSERT_TRUE(ext);
    EXPECT_TRUE(ext->statements.empty());
    const EnableBlock extExpect{0x01, 0x36, 0xFC, 0x37, 0x17, 0x36, 0xFC};
    EXPECT_EQ(ext->enable, extExpect);
}

TEST(LogicCompiler, SyntaxMessages)
{
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"IF VAR7 > 5 THEN VAR 8 = 1 ;", "Syntax Error Line 0"},
        {"IF VAR7 > 5 THEN VAR 8 = 1", "Syntax Error Line 0  No Semicolon"},
        {"IF VAR7 > 5 THEN VAR 8 = VAR 9", "Syntax Error Line 0  No Semicolon"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE var 5 = 1;", "Syntax Error Line 0"},
        {"IF X > 5 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        {"IF X > 5 THEN X 8 = 1;", "Syntax Error Could Not Find IF VAR!!"},
        {"if var7 > 5 then var 8 = 1;", "Syntax Error Line 0"},
        {"IF ZR7 > 5 THEN VAR 8 = 1;", "Syntax Error Could Not Find IF VAR!!"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR 9", "Syntax Error Else Statment Line 0"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR9", "Syntax Error Else Statment Line 0"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR", "Syntax Error Else Statment Line 0"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE var9", "Syntax Error Line 0"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR 9 =", "Syntax Error Else Statement Line#0"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR 9 = 0", "Syntax Error Line 0  No Semicolon"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR 9 = 0 ;", "Syntax Error Line 0"},
        {"IF VAR7", "Syntax Error Line 0"},
        // Mends: no silent zeros from lower-case operands, unknown operators
        // or a keyword glued to its number.
        {"IF VAR7 > var 5 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        {"IF VAR7 > 5 AND VAR 8 = var 1 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        {"IF VAR7 > 5 THEN VAR 8 = var 1;", "Syntax Error Line 0"},
        {"IF VAR7 <> 5 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        {"IF VAR7 => 5 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        {"IF VAR7 > 5 AND VAR 8 != 1 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        {"IF VAR7 > 5 THEN VAR8 = 1;", "Syntax Error Line 0"},
        {"IF VAR7 > VAR5 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        {"IF VAR7 > 5 AND VAR8 = 1 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR9 = 0;", "Syntax Error Line 0"},
        {"IF VAR7 > 5 XOR VAR 8 = 1 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        {"IF VAR7 > 5 THEN VAR 8 = ON;", "Syntax Error Line 0"},
        {"IF VARX > 5 THEN VAR 8 = 1;", "Syntax Error Line 0"},
        // Values that do not fit their bytes.
        {"IF VAR7 > 65536 THEN VAR 8 = 1;", "File Creation Error  6   Overflow (line 0)"},
        {"IF VAR7 > -65537 THEN VAR 8 = 1;", "File Creation Error  6   Overflow (line 0)"},
        {"IF VAR-256 > 5 THEN VAR 8 = 1;", "File Creation Error  6   Overflow (line 0)"},
        // Numbers far beyond any whole-number type are refused as well.
        {"IF VAR7 > 12345678901234567890123 THEN VAR 8 = 1;", "File Creation Error  6   Overflow (line 0)"},
        {"IF VAR12345678901234567890123 > 5 THEN VAR 8 = 1;", "File Creation Error  6   Overflow (line 0)"},
        {"IF VAR7 > 5 THEN VAR 8 = -12345678901234567890123;", "File Creation Error  6   Overflow (line 0)"},
        {"IF VAR7 > 5 THEN VAR 8 = 1 ELSE VAR 9 = 99999999999999999999999999999999999999999.5;",
         "File Creation Error  6   Overflow (line 0)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf({QString::fromLatin1(c.line)}), QString::fromLatin1(c.message)) << c.line;
}

TEST(LogicCompiler, WholeFileCheckedFirst)
{
    // The third statement's fault stops the whole file: line numbers count
    // from 0 and include blank and comment lines.
    const QStringList lines = {QStringLiteral("IF VAR7 > 5 THEN VAR 8 = 1;"), QStringLiteral("; c"),
                               QStringLiteral("IF VAR7 > 6 THEN VAR 8 = 1;"), QString(),
                               QStringLiteral("IF VAR7 > 6 THEN VAR 8 = 1")};
    EXPECT_EQ(errorOf(lines), QStringLiteral("Syntax Error Line 4  No Semicolon"));

    // At most 100 statements fit the normal program area; the Extended area
    // takes a file of as many statements as the line buffer holds.
    QStringList many;
    for (int i = 0; i < 100; ++i)
        many << QStringLiteral("IF VAR7 > %1 THEN VAR 8 = 1;").arg(i);
    CompileError err;
    EXPECT_TRUE(compileProgram(many, false, &err));
    many << QStringLiteral("IF VAR7 > 1 THEN VAR 8 = 1;");
    EXPECT_EQ(errorOf(many),
              QStringLiteral("Program Too Long: the program area holds 100 statements (line 100)"));
    // The Extended area takes the same 101 statements.
    auto ext = compileProgram(many, true, &err);
    ASSERT_TRUE(ext);
    EXPECT_EQ(ext->statements.size(), 101u);
    // kMaxLines lines in all, each a statement, give 1001 statements.
    while (many.size() < kMaxLines)
        many << QStringLiteral("IF VAR7 > 2 THEN VAR 8 = 1;");
    ext = compileProgram(many, true, &err);
    ASSERT_TRUE(ext);
    EXPECT_EQ(ext->statements.size(), 1001u);
    // Each statement adds 27 bytes: 0x36FC + 27 × 1001 = 14076 + 27027 = 41103, that is 0xA08F.
    EXPECT_EQ(ext->endAddr, 0x36FC + 27 * 1001);

    // The end address counts every line and must stay within 16 bits.
    QStringList longFile(165, QStringLiteral("; comment"));
    EXPECT_TRUE(compileProgram(longFile, false, &err));
    longFile << QStringLiteral("; one more");
    EXPECT_EQ(errorOf(longFile), QStringLiteral("File Creation Error  6   Overflow (end address beyond FFFF)"));
    EXPECT_TRUE(compileProgram(longFile, true, &err));

    // More lines than the buffer holds.
    QStringList huge(1002, QString());
    EXPECT_EQ(errorOf(huge), QStringLiteral("File Creation Error  9   Subscript out of range"));
}

// statementText turns a block back into text with a trailing space, and two spaces before THEN or
// ELSE after a second condition; negative constants return as unsigned 16-bit values, -5 as 65536
// − 5 = 65531 and -1 as 65535.
TEST(LogicViewer, BlocksBackToText)
{
    struct Case {
        const char* source;
        const char* text;
    } cases[] = {
        {"IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0;",
         "IF VAR 1304 > 100 AND VAR 7 = VAR 1711  THEN VAR 24 = 1  ELSE VAR 24 = 0 "},
        {"IF VAR1304 > 100 THEN VAR 24 = 1;", "IF VAR 1304 > 100 THEN VAR 24 = 1 "},
        {"IF VAR7 > -5 OR VAR 853 < 3 THEN VAR 24 = -1;", "IF VAR 7 > 65531 OR VAR 853 < 3  THEN VAR 24 = 65535 "},
        {"IF VAR 7 >= VAR 1711 THEN VAR 134 = VAR 7;", "IF VAR 7 >= VAR 1711 THEN VAR 134 = VAR 7 "},
        {"IF VAR 0 <= 3 THEN VAR 0 = 1;", "IF VAR 0 <= 3 THEN "},
    };
    // With target VAR 0 the text ends after THEN, as the last case shows.
    for (const Case& c : cases) {
        const CompiledProgram p = compileOne(QString::fromLatin1(c.source));
        // lastOp carries the previous operator text from one call into the next.
        QString lastOp;
        EXPECT_EQ(statementText(p.statements[0].block.data(), lastOp), QString::fromLatin1(c.text)) << c.source;
    }
    // An unknown comparison code repeats the last operator text.
    Block b{};
    b[0] = 1;
    // Byte 3 holds the comparison code, and 9 is not one statementText knows.
    b[3] = 9;
    QString lastOp = QStringLiteral(">=");
    EXPECT_EQ(statementText(b.data(), lastOp), QStringLiteral("IF VAR 0 >= "));
}

// Lines end at CRLF, LF or a lone CR; a terminator at the very end adds no empty line, so 1001
// newlines are accepted and 1002 refused.
TEST(LogicFile, LinesOfAFile)
{
    QString err;
    auto lines = splitLines(QByteArray("a\r\n\r\nb\nc\rd"), &err);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, QStringList({"a", "", "b", "c", "d"}));
    lines = splitLines(QByteArray("a\r\n"), &err);
    EXPECT_EQ(*lines, QStringList({"a"}));
    EXPECT_FALSE(splitLines(QByteArray(1002, '\n'), &err));
    EXPECT_EQ(err, QStringLiteral("File Creation Error  9   Subscript out of range"));
    EXPECT_TRUE(splitLines(QByteArray(1001, '\n'), &err));
    // A missing file gives error 53.
    EXPECT_FALSE(readLines(QStringLiteral("/nonexistent/logic.txt"), &err));
    EXPECT_EQ(err, QStringLiteral("File Creation Error  53   File not found"));
}

// A file that is not a regular file, or is too large, is refused at once.
TEST(LogicFile, OnlyRegularFilesOfAProgramsSize)
{
    // A FIFO, a link to a device and a directory are each refused with error 75 naming the file; a
    // file one byte over kMaxFileBytes, 1048576 by the message, gets error 7.
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo.txt");
    ASSERT_TRUE(tvx::test::makeFifo(fifo));
    const QString zero = dir.filePath("zero.txt");
    ASSERT_TRUE(tvx::test::makeDeviceLink(zero));
    const QString big = dir.filePath("big.txt");
    ASSERT_TRUE(tvx::test::makeSizedFile(big, kMaxFileBytes + 1));
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {fifo, "File Creation Error  75   Path/File access error: fifo.txt is not a regular file"},
        {zero, "File Creation Error  75   Path/File access error: zero.txt is not a regular file"},
        {dir.path(), "File Creation Error  75   Path/File access error: " + QFileInfo(dir.path()).fileName() +
                         " is not a regular file"},
        {big, "File Creation Error  7   File too large (more than 1048576 bytes)"},
    };
    for (const auto& c : cases) {
        QString err;
        EXPECT_FALSE(readLines(c.path, &err)) << c.path.toStdString();
        EXPECT_EQ(err, c.message) << c.path.toStdString();
    }
}

// Damaged program files: no crash, no hang, and either a clean program or
// a clear message.
TEST(LogicRobustness, DamagedProgramFiles)
{
    const QByteArray good = "; zone 1\r\n"
                            "IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0;\r\n"
                            "IF VAR 7 >= VAR 1711 THEN VAR 134 = VAR 7;\r\n"
                            "IF VAR7 > -5 OR VAR 853 < 3 THEN VAR 24 = -1;\r\n";
    // A fixed seed makes every damaged program the same on each run.
    QRandomGenerator rng(24);
    for (int i = 0; i < 4000; ++i) {
        QByteArray b;
        switch (i % 3) {
        // A prefix of anywhere from none to all of the good file.
        case 0: b = good.left(rng.bounded(good.size() + 1)); break;
        case 1:
            // Between 0 and 199 random bytes.
            b.resize(rng.bounded(200));
            for (char& c : b)
                c = char(rng.bounded(256));
            break;
        default:
            b = good;
            // One to four bytes replaced by characters from the 33-character statement vocabulary,
            // so the damage stays close to valid syntax.
            for (int k = 0; k < 1 + rng.bounded(4); ++k)
                b[rng.bounded(b.size())] = char(QByteArrayView(" VAR;=<>ANDORTHENELSE0123456789-.")[rng.bounded(33)]);
        }
        QString ferr;
        const auto lines = splitLines(b, &ferr);
        // Splitting must succeed, since none of these inputs reaches 1002 lines.
        ASSERT_TRUE(lines);
        CompileError err;
        // i % 3 picks the damage and i % 2 the area, so over every six rounds each damage meets
        // both the normal and the Extended area.
        const auto p = compileProgram(*lines, i % 2 == 0, &err);
        if (!p) {
            EXPECT_FALSE(err.message.isEmpty());
            continue;
        }
        // A program that compiles stays within 16-bit addresses, and each block reads back as an
        // IF statement.
        EXPECT_LE(p->endAddr, 0xFFFF);
        for (const CompiledStatement& st : p->statements) {
            QString op;
            EXPECT_TRUE(statementText(st.block.data(), op).startsWith(QStringLiteral("IF VAR ")));
        }
    }
    // Random blocks read back from a board always give some text.
    for (int i = 0; i < 2000; ++i) {
        // Arbitrary blocks, as a board might return, must still give non-empty text.
        Block b;
        for (auto& v : b)
            v = static_cast<std::uint8_t>(rng.bounded(256));
        QString op;
        EXPECT_FALSE(statementText(b.data(), op).isEmpty());
    }
}
