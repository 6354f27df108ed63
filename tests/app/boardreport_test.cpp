// The board report's text, checked byte for byte against golden files made
// from small board files: an empty one (a new board), one with every data set
// filled, and one of firmware 32 whose digital alarms sit in the newer
// records. Set TVX_UPDATE_GOLDEN=1 to rewrite the golden files after a
// deliberate layout change (and read the diff before committing it).

#include "app/report/boardreport.h"
#include "common/cp1252.h"
#include "common/recordfile.h"
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tvx;
namespace rpt = tvx::report;

namespace {

constexpr int kRecords = 1695;

QString dataDir()
{
    return QString::fromUtf8(TOLVANEX_TEST_DIR) + QStringLiteral("/data/report");
}

// A board file of 1695 empty records, to be filled record by record.
struct Board {
    QStringList rec = QStringList(QList<QString>(kRecords));
    void set(int r, const QString& t) { rec[r - 1] = t; }
    void set(int r, int v) { rec[r - 1] = QString::number(v); }
};

// The board with every data set filled. Values are chosen so that each
// decode table, the padding rules and the column overflow show up.
Board filledBoard()
{
    Board b;
    // Holiday schedule: 15 dates, 8 output enables.
    for (int k = 1; k <= 15; ++k) {
        b.set(2 * k - 1, (k % 12) + 1);
        b.set(2 * k, k + 3);
    }
    for (int k = 1; k <= 8; ++k)
        b.set(30 + k, k % 2);
    // Daily schedules: on/off times per output and day.
    for (int n = 1; n <= 8; ++n)
        for (int d = 1; d <= 7; ++d) {
            const int r = 39 + 28 * (n - 1) + 4 * (d - 1);
            b.set(r, 5 + n);
            b.set(r + 1, d == 1 ? 7 : 5 * d);
            b.set(r + 2, 16 + (d % 3));
            b.set(r + 3, d == 7 ? 0 : 30);
        }
    // Setpoints: mode texts "0".."4", one undecodable text, one signed 65535.
    const char* modes[] = {"0", "1", "2", "3", "4", "7", "01", "3"};
    for (int n = 1; n <= 8; ++n) {
        const int r = 449 + 5 * (n - 1);
        b.set(r, QString::fromLatin1(modes[n - 1]));
        b.set(r + 1, n);
        b.set(r + 2, n == 2 ? 65535 : 700 + n);
        b.set(r + 3, 20 + n);
        b.set(r + 4, 99);
        b.set(489 + 2 * (n - 1), 10 + n);
        b.set(490 + 2 * (n - 1), 30 + n);
    }
    for (int r = 505; r <= 512; ++r)
        b.set(r, QStringLiteral("unused"));
    // Pushbutton overrides.
    b.set(516, 1);
    for (int n = 1; n <= 8; ++n) {
        b.set(517 + 2 * (n - 1), n);
        b.set(518 + 2 * (n - 1), 30 * n);
    }
    // Load shedding: shed point 500 (1 * 256 + 244).
    b.set(533, 244);
    b.set(534, 1);
    for (int n = 1; n <= 8; ++n) {
        b.set(536 + n, n % 3);
        b.set(544 + n, 9 - n);
        b.set(553 + 4 * (n - 1), 10 * n);
        b.set(554 + 4 * (n - 1), n / 4);
    }
    // Temperature alarms.
    b.set(585, 1);
    b.set(586, 3);
    for (int n = 1; n <= 8; ++n) {
        const int r = 587 + 3 * (n - 1);
        b.set(r, n);
        b.set(r + 1, n % 4);
        b.set(r + 2, QStringLiteral("%1.5").arg(60 + n));
    }
    // Titles: output 3 is longer than the space before the next column.
    const char* outs[] = {"Fan 1",       "Pump 2",  "Supply Air Fan Number Three",
                          "Boiler",      "Chiller", "Lights East",
                          "Lights West", "Exhaust"};
    for (int n = 1; n <= 8; ++n) {
        b.set(614 + n, QString::fromLatin1(outs[n - 1]));
        b.set(622 + n, QStringLiteral("Zone %1 Temp").arg(n));
    }
    b.set(923 + 1, QStringLiteral("Door"));
    b.set(923 + 2, QStringLiteral("Flow Switch"));
    b.set(923 + 3, QStringLiteral("Smoke"));
    b.set(923 + 4, QStringLiteral("Override Btn"));
    for (int n = 1; n <= 4; ++n)
        b.set(927 + n, QStringLiteral("Valve %1").arg(n));
    // Records no data set keeps: a report must never show them.
    for (int r = 806; r <= 815; ++r)
        b.set(r, QStringLiteral("999"));
    // Setpoint ranges: action and AO mode in one byte.
    const int resets[] = {0, 17, 34, 1, 32, 53, 2, 16};
    for (int n = 1; n <= 8; ++n) {
        const int r = 816 + 5 * (n - 1);
        b.set(r, resets[n - 1]);
        b.set(r + 1, 50 + n);
        b.set(r + 2, 80 + n);
        b.set(r + 3, 60 + n);
        b.set(r + 4, 70 + n);
        b.set(855 + n, n);
    }
    b.set(864, 1);
    b.set(865, 44); // 300 tenths
    // Lead-lag and digital-input overrides.
    b.set(866, 7);
    for (int n = 1; n <= 4; ++n)
        b.set(866 + n, n + 4);
    b.set(871, 1);
    const int over[4][3] = {{1, 44, 5}, {0, 30, 6}, {0, 0, 0}, {255, 255, 8}};
    for (int n = 1; n <= 4; ++n) {
        const int r = 872 + 3 * (n - 1);
        b.set(r, over[n - 1][0]);
        b.set(r + 1, over[n - 1][1]);
        b.set(r + 2, over[n - 1][2]);
    }
    // Analog outputs.
    for (int n = 1; n <= 4; ++n) {
        const int r = 884 + 10 * (n - 1);
        b.set(r, n - 1);
        b.set(r + 1, n);
        b.set(r + 2, 700 + n);
        b.set(r + 3, 10 * n);
        b.set(r + 4, (n + 1) % 3);
        b.set(r + 5, n * 2);
        b.set(r + 6, 50);
        b.set(r + 7, n % 3);
        b.set(r + 8, 123);
        b.set(r + 9, 456);
    }
    // Lighting schedules: mode, two frame numbers a byte, 12 time frames.
    b.set(938, 1);
    for (int n = 1; n <= 8; ++n)
        for (int d = 1; d <= 7; ++d) {
            const int r = 939 + 14 * (n - 1) + 2 * (d - 1);
            b.set(r, d == 1 ? 0x5A : 16 * (n % 13) + d);
            b.set(r + 1, 16 * d + (n % 13));
        }
    for (int k = 1; k <= 12; ++k) {
        const int r = 1051 + 4 * (k - 1);
        b.set(r, k + 5);
        b.set(r + 1, k == 1 ? 7 : 15);
        b.set(r + 2, k + 12);
        b.set(r + 3, 45);
    }
    // Sensor set-up: types "0".."6" and an undecodable 7.
    for (int n = 1; n <= 8; ++n) {
        b.set(1110 + n, n - 1);
        b.set(1127 + 2 * (n - 1), -40 + n);
        b.set(1128 + 2 * (n - 1), 250 + n);
        b.set(1150 + n, n % 2 ? QStringLiteral("F") : QStringLiteral("%RH"));
    }
    // Output locking: locked-to outputs, changeover enable and setpoint
    // 600 (low byte 88, high byte 2).
    for (int n = 1; n <= 8; ++n)
        b.set(1264 + n, 9 - n);
    b.set(1273, 1);
    b.set(1274, 88);
    b.set(1275, 2);
    b.set(1276, 5);
    b.set(1277, 6);
    b.set(1279, 24); // firmware version
    // History set-up.
    b.set(1299, 1);
    const int hist[][8] = {
        {5, 15, 3, 192, 0, 0, 2, 0},   // analog inputs: 960 samples, 2 items -> 5 days
        {3, 30, 0, 96, 0, 0, 1, 0},    // kW meters: 96 / 48 -> 2 days
        {1, 0, 0, 10, 0, 0, 3, 0},     // kWh meters: 10 / 3 days
        {15, 0, 1, 109, 0, 0, 0, 0},   // peak meters: no items -> the count
        {165, 9, 60, 0, 240, 0, 0, 5}, // time accumulation: 240 / 120 -> 2 days
    };
    const int starts[] = {1300, 1307, 1314, 1321, 1328};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 8; ++k)
            if (starts[i] + k <= 1335)
                b.set(starts[i] + k, hist[i][k]);
    // Setpoint linking: cooling 750, heating -1, signed offsets.
    b.set(1350, 238);
    b.set(1351, 2);
    b.set(1352, 255);
    b.set(1353, 255);
    for (int n = 1; n <= 8; ++n) {
        const int r = 1354 + 3 * (n - 1);
        b.set(r, n % 3);
        b.set(r + 1, n == 1 ? 246 : 5 * n);
        b.set(r + 2, n == 1 ? 255 : 0);
    }
    // Digital alarms in the records used below firmware 32.
    b.set(1380, 1);
    b.set(1381, 30);
    const int dido[8][3] = {{0x11, 24, 51}, {0x02, 16, 0x12},   {0x05, 40, 0x45},   {0x14, 0x13, 0x29},
                            {0, 0, 0},      {0x21, 0x18, 0x90}, {0x03, 0x07, 0x38}, {0x04, 0x01, 0x01}};
    for (int n = 1; n <= 8; ++n)
        for (int k = 0; k < 3; ++k)
            b.set(1383 + 3 * (n - 1) + k, dido[n - 1][k]);
    b.set(1419, 0);
    b.set(1420, -5);
    const int doai[8][5] = {{24, 0x11, 238, 2, 51},   {0x10, 0x22, 0, 0, 0x18},  {0x03, 0x38, 255, 255, 0x40},
                            {0, 0, 0, 0, 0},          {0x29, 0x19, 44, 1, 0x25}, {0x05, 0x15, 100, 0, 0x12},
                            {0x17, 0x27, 1, 0, 0x31}, {0x08, 0x08, 20, 3, 0x08}};
    for (int n = 1; n <= 8; ++n)
        for (int k = 0; k < 5; ++k)
            b.set(1422 + 5 * (n - 1) + k, doai[n - 1][k]);
    return b;
}

// The same board as firmware 32: the digital alarms move to the 114-record
// form (first table from record 1488, second from 1537); the old records
// hold leftovers that must not be printed.
Board firmware32Board()
{
    Board b = filledBoard();
    b.set(1279, 32);
    for (int v = 1; v <= 39; ++v) {
        b.set(1487 + v, b.rec[1379 + v - 1]);
        b.set(1379 + v, 77);
    }
    for (int v = 1; v <= 43; ++v) {
        b.set(1536 + v, b.rec[1418 + v - 1]);
        b.set(1418 + v, 77);
    }
    b.set(1488, 0); // first table disabled
    b.set(1537, 1); // second table enabled
    b.set(1538, 12);
    return b;
}

// Writes the records as a board file and reads them back as the job store
// would, so the fixtures go through the real file format.
QStringList throughFile(const QStringList& records, const QString& dir, const QString& name)
{
    const QString path = dir + u'/' + name;
    FileError err;
    EXPECT_TRUE(record::writeTextFile(path, 128, records, &err)) << err.text().toStdString();
    QStringList back;
    EXPECT_TRUE(record::readTextFile(path, 128, kRecords, back, &err)) << err.text().toStdString();
    return back;
}

rpt::Input inputFor(const QStringList& records, const rpt::Sections& sections)
{
    rpt::Input in;
    in.records = records;
    in.titles = rpt::titlesFromRecords(records);
    in.sections = sections;
    in.boardPath = QStringLiteral("/jobs/Plant A/board1.KVL");
    in.dateText = QStringLiteral("12/31/2024");
    in.timeText = QStringLiteral("23:59:58");
    return in;
}

rpt::Sections only(std::initializer_list<rpt::Section> list)
{
    rpt::Sections s = rpt::noSections();
    for (rpt::Section x : list)
        s[static_cast<int>(x)] = true;
    return s;
}

// Compares the report's bytes with a golden file (or writes it when asked).
void expectGolden(const QString& report, const QString& name)
{
    const QByteArray bytes = toCp1252(report);
    const QString path = dataDir() + u'/' + name;
    if (qEnvironmentVariableIntValue("TVX_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(dataDir());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return;
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray want = f.readAll();
    if (want == bytes)
        return;
    // Point at the first line that differs.
    const QList<QByteArray> a = bytes.split('\n');
    const QList<QByteArray> b = want.split('\n');
    for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
        const QByteArray got = a.value(i), exp = b.value(i);
        if (got != exp) {
            ADD_FAILURE() << name.toStdString() << " line " << i + 1 << "\n  got:  [" << got.toStdString()
                          << "]\n  want: [" << exp.toStdString() << "]";
            return;
        }
    }
    ADD_FAILURE() << name.toStdString() << " differs";
}

// The lines of a report without their CR LF (the text ends with one).
QStringList lines(const QString& report)
{
    QStringList l = report.split(QStringLiteral("\r\n"));
    EXPECT_EQ(l.takeLast(), QString());
    return l;
}

// The lines that follow the line equal to `title`.
QStringList after(const QString& report, const QString& title, int count)
{
    const QStringList l = lines(report);
    const qsizetype i = l.indexOf(title);
    EXPECT_GE(i, 0) << title.toStdString();
    return l.mid(i + 1, count);
}

class BoardReport : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

} // namespace

TEST_F(BoardReport, NoSectionTickedGivesTheHeaderAndSevenEmptyLines)
{
    const QString text = rpt::write(inputFor(Board().rec, rpt::noSections()));
    EXPECT_EQ(text, "12/31/2024     23:59:58    /jobs/Plant A/board1.KVL\r\n" + QString("\r\n").repeated(7));
}

TEST_F(BoardReport, EmptyBoardFileEverySection)
{
    QFile f(dir.filePath("board1.KVL"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // a new board's file has no records yet
    f.close();
    QStringList recs;
    FileError err;
    ASSERT_TRUE(record::readTextFile(f.fileName(), 128, kRecords, recs, &err));
    expectGolden(rpt::write(inputFor(recs, rpt::allSections())), "empty_all.txt");
}

TEST_F(BoardReport, FilledBoardFileEverySection)
{
    const QStringList recs = throughFile(filledBoard().rec, dir.path(), "board2.KVL");
    expectGolden(rpt::write(inputFor(recs, rpt::allSections())), "filled_all.txt");
}

TEST_F(BoardReport, Firmware32ReadsTheNewerDigitalAlarmRecords)
{
    const QStringList recs = throughFile(firmware32Board().rec, dir.path(), "board3.KVL");
    using S = rpt::Section;
    const QString text = rpt::write(inputFor(recs, only({S::DiDoAlarms, S::DoAiAlarms, S::OutputLocks})));
    expectGolden(text, "firmware32_alarms.txt");
    // The same alarm rows as the older board, from the other records.
    const QString older = rpt::write(inputFor(filledBoard().rec, only({S::DiDoAlarms})));
    const QStringList newRows = after(text, "Digital Input / Digital Output Alarm Schedules", 16);
    const QStringList oldRows = after(older, "Digital Input / Digital Output Alarm Schedules", 16);
    EXPECT_EQ(newRows.value(2), "Alarm Main Enable =  Disabled");
    EXPECT_EQ(oldRows.value(2), "Alarm Main Enable =  Enabled");
    EXPECT_EQ(newRows.mid(3), oldRows.mid(3));
    EXPECT_FALSE(text.contains("77"));
}

// From firmware 33 each alarm of both tables carries a delay of its own:
// first table 6 values an alarm from value 2, second table 8 from value 2.
TEST_F(BoardReport, Firmware33DecodesEachAlarmWithItsOwnDelay)
{
    Board b;
    b.set(1279, 33);
    for (int n = 1; n <= 8; ++n) {
        b.set(614 + n, QStringLiteral("Fan%1").arg(n));
        b.set(622 + n, QStringLiteral("AI%1").arg(n));
    }
    for (int n = 1; n <= 4; ++n)
        b.set(923 + n, QStringLiteral("DIn%1").arg(n));
    for (int r = 1380; r <= 1601; ++r)
        b.set(r, 0);
    b.set(1488, 1);
    // Alarm 1: input 1 on, output 2 on, output 3 "ON and Dialout", delay 30.
    const int first[] = {0x11, 0x12, 0x33, 0, 0, 30};
    for (int k = 0; k < 6; ++k)
        b.set(1489 + k, first[k]);
    // Alarm 2: delay FF 00 reads -256.
    b.set(1495 + 4, 255);
    // Second table, alarm 1: output 4 off, input 2 above 72.5, output 1 on, delay 300.
    b.set(1537, 1);
    const int second[] = {0x04, 0x22, 725 % 256, 725 / 256, 0x11, 0, 1, 44};
    for (int k = 0; k < 8; ++k)
        b.set(1538 + k, second[k]);
    const QStringList recs = throughFile(b.rec, dir.path(), "board4.KVL");
    using S = rpt::Section;
    const QString text = rpt::write(inputFor(recs, only({S::DiDoAlarms, S::DoAiAlarms})));
    expectGolden(text, "firmware33_alarms.txt");
    EXPECT_FALSE(text.contains("All Alarms Delay"));
    const rpt::PointTitles t = rpt::titlesFromRecords(recs);
    const QStringList diDo = after(text, "Digital Input / Digital Output Alarm Schedules", 6);
    EXPECT_EQ(diDo.value(2), "Alarm Main Enable =  Enabled");
    const QString row1 = diDo.value(4);
    EXPECT_TRUE(row1.startsWith(" 1 ")) << row1.toStdString();
    EXPECT_EQ(row1.mid(19, t.digitalInput(1).size()), t.digitalInput(1));
    EXPECT_EQ(row1.mid(39, 3), "ON ");
    EXPECT_EQ(row1.mid(49, t.output(2).size()), t.output(2));
    EXPECT_EQ(row1.mid(79, t.output(3).size()), t.output(3));
    EXPECT_EQ(row1.mid(99), QStringLiteral("ON and Dialout").leftJustified(20) + "30");
    EXPECT_TRUE(diDo.value(5).endsWith("-256")) << diDo.value(5).toStdString();
    const QStringList doAi = after(text, "Digital Output / Temperature Setpoint Alarm Schedules", 5);
    const QString row = doAi.value(4);
    EXPECT_EQ(row.mid(19, t.output(4).size()), t.output(4));
    EXPECT_EQ(row.mid(49, t.analogInput(2).size()), t.analogInput(2));
    EXPECT_EQ(row.mid(69, 5), "Above");
    EXPECT_EQ(row.mid(79, 4), "72.5");
    EXPECT_EQ(row.mid(89, t.output(1).size()), t.output(1));
    EXPECT_EQ(row.mid(109), QStringLiteral("ON").leftJustified(20) + "300");
}

TEST_F(BoardReport, SectionsStandInTableOrderWhateverIsTicked)
{
    using S = rpt::Section;
    const QString text =
        rpt::write(inputFor(filledBoard().rec, only({S::AnalogOutputs, S::PointAssignments})));
    const qsizetype a = text.indexOf("Point Assignments\r\n");
    const qsizetype b = text.indexOf("Analog Output Schedule\r\n");
    ASSERT_GE(a, 0);
    EXPECT_GT(b, a);
    EXPECT_FALSE(text.contains("Daily Schedules"));
}

TEST_F(BoardReport, PinnedExamples)
{
    using S = rpt::Section;
    const Board b = filledBoard();

    // Signed 65535 as a setpoint (as the setpoint window shows it, one
    // decimal); daily minute 7 as 07; the long output title pushes the
    // setpoint linking columns to the next line.
    const QString sp = rpt::write(inputFor(b.rec, only({S::SetpointSchedules})));
    const QStringList spRows = after(sp, "Setpoint Schedules", 5);
    EXPECT_EQ(spRows.value(4).mid(39, 6), "-00.1 ") << spRows.value(4).toStdString();

    const QString daily = rpt::write(inputFor(b.rec, only({S::DailySchedules})));
    EXPECT_EQ(after(daily, "Daily Schedules", 4).value(3),
              QString("Monday") + QString(13, ' ') + "06:07" + QString(15, ' ') + "17:30");

    const QString linking = rpt::write(inputFor(b.rec, only({S::SetpointLinking})));
    const QStringList lk = after(linking, "Setpoint Linking Schedules", 12);
    EXPECT_EQ(lk.value(2), "1.Cooling Setpoint = 75.0");
    EXPECT_EQ(lk.value(3), "1.Heating Setpoint = -00.1");
    EXPECT_EQ(lk.value(7), "Fan 1" + QString(14, ' ') + "1" + QString(19, ' ') + "-01.0");
    EXPECT_EQ(lk.value(9), "Supply Air Fan Number Three");
    EXPECT_EQ(lk.value(10), QString(19, ' ') + "0" + QString(19, ' ') + "01.5");

    // Lead-lag override time high 1, low 44.
    const QString ll = rpt::write(inputFor(b.rec, only({S::LeadLag})));
    EXPECT_EQ(after(ll, "Digital Inputs Overrides", 3).value(2),
              " 1 " + QString(16, ' ') + "1" + QString(19, ' ') + "300" + QString(27, ' ') + "5");

    // Time-schedule byte 0x5A gives frames 5 and 10.
    const QString ts = rpt::write(inputFor(b.rec, only({S::TimeSchedules})));
    const QString monday = after(ts, "Output #  1  ( Fan 1 )", 1).value(0);
    EXPECT_EQ(monday.mid(39, 2), "5 ");
    EXPECT_EQ(monday.mid(59, 2), "10");

    // Delay of 30 ends in blank, 30, blank; a negative one in "-5 ".
    const QString dido = rpt::write(inputFor(b.rec, only({S::DiDoAlarms, S::DoAiAlarms})));
    EXPECT_TRUE(dido.contains("All Alarms Delay =  30 \r\n"));
    EXPECT_TRUE(dido.contains("All Alarms Delay = -5 \r\n"));
    // 24 in an output column: output 8 and ON; 51 in an action: output 3,
    // ON and Dialout.
    const QStringList rows = after(dido, "Digital Input / Digital Output Alarm Schedules", 12);
    EXPECT_EQ(rows.value(5).mid(49),
              "Exhaust             ON" + QString(8, ' ') + "Supply Air Fan Number Three");
    EXPECT_EQ(rows.value(6), QString(99, ' ') + "ON and Dialout");

    // History days and marks.
    const QString hist = rpt::write(inputFor(b.rec, only({S::HistoryMode})));
    const QStringList hl = after(hist, "History Mode Setup", 40);
    EXPECT_EQ(hl.value(6), "Analog Inputs      1[x]   2[ ]   3[x]   4[ ]   5[ ]   6[ ]   7[ ]   8[ ]" +
                               QString(7, ' ') + "5" + QString(9, ' ') + "15 min");
    // kWh days keep their decimals; the long number pushes "Daily Only" on.
    const qsizetype kwh = hl.indexOf(QRegularExpression("KWH Meters .*"));
    ASSERT_GE(kwh, 0);
    EXPECT_EQ(hl.value(kwh).mid(79), "3.33333333333333");
    EXPECT_EQ(hl.value(kwh + 1), QString(89, ' ') + "Daily Only");
    // Four empty lines after each row.
    EXPECT_EQ(hl.mid(kwh + 2, 5), QStringList({"", "", "", "",
                                               "KW Peak Meters     1[x]   2[x]   3[x]   4[x]" +
                                                   QString(35, ' ') + "365       Daily Only"}));
}

TEST_F(BoardReport, UndecodableValuesPrintAsTheirNumber)
{
    using S = rpt::Section;
    Board b = filledBoard();
    // Right after a decoded text, so a stale text would show.
    b.set(816, 0x35); // action 5, AO mode 48
    b.set(1111, "7"); // sensor type without text
    b.set(585, 2);    // alarm mode without text
    b.set(537, 3);    // meter mode without text
    const QString text = rpt::write(
        inputFor(b.rec, only({S::ResetSchedules, S::TemperatureAlarms, S::LoadShedding, S::SensorSetup})));
    const QString reset = after(text, "Reset Schedules", 4).value(3);
    EXPECT_EQ(reset.mid(19, 21), "5" + QString(19, ' ') + "4");
    EXPECT_EQ(reset.mid(39, 3), "48 ");
    const QString alarm = after(text, "Temperature Alarm Schedules", 4).value(3);
    EXPECT_EQ(alarm.mid(19, 2), "2 ");
    const QString kw = after(text, "Kw/LoadSheding", 6).value(4);
    EXPECT_EQ(kw.mid(19, 24), "500" + QString(17, ' ') + "3   ");
    const QString sensor = after(text, "Sensor Setup", 4).value(3);
    EXPECT_EQ(sensor.mid(19, 2), "7 ");
}

TEST(ReportFileName, OnlyTheFilesOwnExtensionBecomesTxt)
{
    struct Case {
        const char* chosen;
        const char* file;
        const char* base;
    } cases[] = {
        {"/r/site.txt", "/r/site.txt", "/r/site"},
        {"/r/site.log", "/r/site.txt", "/r/site"},
        {"/r/site", "/r/site.txt", "/r/site"},
        {"/r/report.text", "/r/report.txt", "/r/report"},
        {"/my.dir/r.txt", "/my.dir/r.txt", "/my.dir/r"},
        {"/my.dir/r", "/my.dir/r.txt", "/my.dir/r"},
        {"/r/site.v2.log", "/r/site.v2.txt", "/r/site.v2"},
        {"/r/.txt", "/r/.txt.txt", "/r/.txt"},
        {"C:\\my.dir\\r.log", "C:\\my.dir\\r.txt", "C:\\my.dir\\r"},
        {"/out/rep#2", "/out/rep#2", "/out/rep#2"},
        {"/out/rep#2.log", "/out/rep#2.log", "/out/rep#2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rpt::reportFileName(c.chosen), c.file) << c.chosen;
        EXPECT_EQ(rpt::reportBaseName(rpt::reportFileName(c.chosen)), c.base) << c.chosen;
    }
}

// The part of a board file's name its report is named by: up to the first
// ".", and where two board files would give one, longer for those a longer
// one tells apart.
TEST(ReportNames, EachBoardFileItsOwnAndOrdinaryNamesAsTheyWere)
{
    const struct {
        QStringList files;
        QStringList names;
    } rows[] = {
        {{"board1.KVL", "board2.KVL", "plant_012.KVL"}, {"board1", "board2", "plant_012"}},
        {{"board1.KVL", "board1.old.KVL", "board2.KVL"}, {"board1", "board1.old", "board2"}},
        {{"board1.old.KVL", "board2.KVL"}, {"board1", "board2"}},
        {{"board1.old.KVL", "board1.older.KVL"}, {"board1.old", "board1.older"}},
        {{"a.KVL", "a.b.KVL", "a.b.c.KVL"}, {"a", "a.b", "a.b.c"}},
        {{"x.KVL", "x.KVL.KVL"}, {"x", "x.KVL"}},
        {{"board1.KVL", "board1.kvl", "board1.old.KVL"}, {"board1.KVL", "board1.kvl", "board1.old"}},
        {{}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.files.join(' ').toStdString());
        EXPECT_EQ(rpt::reportNames(r.files), r.names);
    }
}

TEST(ReportHeader, TimeCarriesSeconds)
{
    const QDateTime when(QDate(2024, 3, 9), QTime(13, 5, 7));
    EXPECT_TRUE(rpt::headerTime(when).contains("07")) << rpt::headerTime(when).toStdString();
    EXPECT_TRUE(rpt::headerTime(when).contains("05"));
    EXPECT_FALSE(rpt::headerDate(when).isEmpty());
}

// The setpoint section shows the setpoint and the offset as the setpoint
// window reads them for the board file, scaled with the decimals of the
// output's input (a two-decimal input among them), in the section's field
// form: at least two digits before the point. The setbacks print as the
// board file holds them, an empty one empty; the columns stay where they
// are.
TEST_F(BoardReport, TheSetpointSectionShowsTheValuesAsTheSetpointWindowDoes)
{
    using S = rpt::Section;
    Board b;
    b.set(1279, 24);
    b.set(1470, 0); // input 1: one decimal
    b.set(1471, 1); // input 2: two decimals
    const int outputs[2][6] = {{2, 1, 725, 20, 750, 600}, {2, 2, 680, 15, 700, 650}};
    for (int n = 1; n <= 2; ++n) {
        const int r = 449 + 5 * (n - 1);
        const int s = 489 + 2 * (n - 1);
        const int* o = outputs[n - 1];
        b.set(r, o[0]);
        b.set(r + 1, o[1]);
        b.set(r + 2, o[2]);
        b.set(r + 3, o[3]);
        b.set(s, o[4]);
        b.set(s + 1, o[5]);
    }
    b.set(449 + 10 + 2, 65336); // output 3: -200 on input 0, shown as counts
    const QStringList rows = after(rpt::write(inputFor(b.rec, only({S::SetpointSchedules}))), "Setpoint Schedules", 6);
    auto fields = [](const QString& row) {
        QStringList f;
        for (int c : {39, 49, 59, 69})
            f << row.mid(c, 10).trimmed();
        return f;
    };
    EXPECT_EQ(rows.value(3).mid(19, 8), "Heating ");
    EXPECT_EQ(fields(rows.value(3)), (QStringList{"72.5", "02.0", "750", "600"}));
    EXPECT_EQ(fields(rows.value(4)), (QStringList{"06.80", "00.15", "700", "650"}));
    EXPECT_EQ(fields(rows.value(5)), (QStringList{"-200.0", "00.0", "", ""}));
    // -1 on a one-decimal input, as the section's other signed fields print it.
    b.set(449 + 2, 65535);
    b.set(449 + 3, 1);
    const QStringList again =
        after(rpt::write(inputFor(b.rec, only({S::SetpointSchedules}))), "Setpoint Schedules", 4);
    EXPECT_EQ(fields(again.value(3)).mid(0, 2), (QStringList{"-00.1", "00.1"}));
}

// From firmware 18 an analog output's setpoint is two bytes, low byte
// first, and the values after it stand one record later: the section reads
// them so, as the Analog Outputs window does, the setpoint scaled with the
// decimals of the output's input. Below 18 every value is one record.
TEST_F(BoardReport, TheAnalogOutputSectionReadsTheLayoutOfTheBoardsFirmware)
{
    using S = rpt::Section;
    auto rowOf = [](int firmware, std::initializer_list<int> values) {
        Board b;
        b.set(1279, firmware);
        b.set(1470, 0); // input 1: one decimal
        b.set(1471, 1); // input 2: two decimals
        int r = 884;
        for (int v : values)
            b.set(r++, v);
        const QStringList rows =
            after(rpt::write(inputFor(b.rec, only({S::AnalogOutputs}))), "Analog Output Schedule", 4);
        QStringList f;
        for (int c : {19, 29, 39, 49, 59, 69, 79, 89})
            f << rows.value(3).mid(c, 10).trimmed();
        return f;
    };
    // -5.0 on input 1: count -50, bytes 206 and 255.
    EXPECT_EQ(rowOf(24, {1, 1, 206, 255, 30, 1, 4, 50, 1, 2}),
              (QStringList{"Enbabled", "1", "-05.0", "30", "Reverse", "4", "50", "Economizer"}));
    EXPECT_EQ(rowOf(18, {0, 1, 213, 2, 255, 0, 9, 0, 0, 0}),
              (QStringList{"Disabled", "1", "72.5", "255", "Direct", "9", "0", "Normal"}));
    // 12.34 on the two-decimal input 2.
    EXPECT_EQ(rowOf(33, {1, 2, 1234 % 256, 1234 / 256, 5, 0, 3, 20, 0, 0}),
              (QStringList{"Enbabled", "2", "12.34", "5", "Direct", "3", "20", "Normal"}));
    // Below 18 the one-record layout.
    EXPECT_EQ(rowOf(17, {1, 1, 72, 30, 1, 4, 50, 1, 9, 2}),
              (QStringList{"Enbabled", "1", "07.2", "30", "Reverse", "4", "50", "Economizer"}));
}
