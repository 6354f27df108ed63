#include "app/report/boardreport.h"

#include "app/didotables.h"
#include "app/scaling.h"
#include "common/format.h"
#include "common/numtext.h"

#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <functional>

namespace tvx::report {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

const char* const kDays[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// Records from which the digital-alarm tables live in the 114-record form
// that board files of firmware 32 and later use.
constexpr double kDigitalAlarmNewForm = 32;
// Firmware from which the changeover setpoint is two bytes, low byte first.
constexpr double kChangeoverTwoBytes = 18;
// Firmware from which an analog output's setpoint is two bytes, low byte
// first.
constexpr double kAnalogSetpointTwoBytes = 18;

// Text and column layout of the report. A field at column c starts at
// character c of its line: the line is padded with blanks up to it, or, when
// the line already reaches past it, ended and a new line padded to it.
class Sheet {
public:
    // Text without a column: follows what was written before.
    void put(const QString& text)
    {
        out_ += text;
        const qsizetype nl = text.lastIndexOf(kCrLf);
        if (nl >= 0)
            pos_ = text.size() - (nl + 2);
        else
            pos_ += text.size();
    }
    // Text at column c (1-based).
    void at(int c, const QString& text)
    {
        const qsizetype want = c - 1;
        if (pos_ > want) {
            out_ += kCrLf;
            pos_ = 0;
        }
        if (pos_ < want)
            put(QString(want - pos_, u' '));
        put(text);
    }
    void end() { put(kCrLf); }
    void emptyLines(int n)
    {
        for (int i = 0; i < n; ++i)
            end();
    }
    // The five CR LF that close a section; the first ends a row left open.
    void closingGap() { emptyLines(5); }
    void title(const char* text, int emptyAfter)
    {
        put(QString::fromLatin1(text));
        end();
        emptyLines(emptyAfter);
    }
    const QString& text() const { return out_; }

private:
    QString out_;
    qsizetype pos_ = 0; // characters written since the last CR LF
};

QString L(const char* s)
{
    return QString::fromLatin1(s);
}

// Shortest decimal form of a number.
QString plain(double x)
{
    return numstr(x);
}
// A tenth of the number as "00.0".
QString tenths(double x)
{
    return fmt(x * 0.1, u"00.0");
}
// A scaled value in the report's field form: at least two digits before
// the point ("2.0" gives 02.0, "-0.1" -00.1), its decimals as scaled.
QString fieldForm(const QString& scaled)
{
    QString t = scaled.trimmed();
    const bool negative = t.startsWith(u'-');
    if (negative)
        t.remove(0, 1);
    const qsizetype dot = t.indexOf(u'.');
    const qsizetype digits = dot < 0 ? t.size() : dot;
    if (digits < 2)
        t.prepend(QString(2 - digits, u'0'));
    return negative ? u'-' + t : t;
}
// A whole number with one blank before and one after.
QString rowNumber(long long n)
{
    return QStringLiteral(" %1 ").arg(n);
}
// A number as a free-standing field: a blank (or the minus sign), the
// digits, a blank.
QString numberField(double x)
{
    return (x < 0 ? QStringLiteral("-") : QStringLiteral(" ")) + plain(std::fabs(x)) + u' ';
}
double signed16(double x)
{
    return x >= 32768 ? x - 65536 : x;
}

// The record array seen through the report's notation.
class Records {
public:
    explicit Records(const QStringList& r) : r_(r) {}
    QString rec(int r) const { return r_.value(r - 1); }
    double val(int r) const { return numval(rec(r)); }
    long long whole(int r) const { return wholeOf(val(r)); }
    double word(int high, int low) const { return val(high) * 256 + val(low); }
    long long low(int r) const { return whole(r) & 15; }
    long long high(int r) const { return whole(r) / 16; }
    QString two(int r) const { return fmt(val(r), u"00"); }
    QString time(int r) const { return two(r) + u':' + two(r + 1); }
    // Title of output n as the board file holds it.
    QString outputTitle(int n) const { return rec(614 + n); }

    static long long wholeOf(double v)
    {
        const double w = roundEven(v);
        if (!std::isfinite(w) || std::fabs(w) > 9.0e15)
            return 0;
        return static_cast<long long>(w);
    }

private:
    const QStringList& r_;
};

// A decoded column: the table's text for the code, or, where the table has
// none, the code itself so the column never shows a stale text.
QString decode(long long code, std::initializer_list<const char*> texts)
{
    if (code >= 0 && code < static_cast<long long>(texts.size()))
        return L(*(texts.begin() + code));
    return plain(static_cast<double>(code));
}
QString decodeValue(double v, std::initializer_list<const char*> texts)
{
    if (v == std::trunc(v) && v >= 0 && v < static_cast<double>(texts.size()))
        return L(*(texts.begin() + static_cast<int>(v)));
    return plain(v);
}
// Value 0 gives zero, 1 one, any other the fallback text.
QString decodeOr(double v, const char* zero, const char* one, const char* other)
{
    if (v == 0)
        return L(zero);
    if (v == 1)
        return L(one);
    return L(other);
}
// A code compared as text ("0", "1", ...); other texts show as stored.
QString decodeText(const QString& t, std::initializer_list<const char*> texts)
{
    int i = 0;
    for (const char* s : texts) {
        if (t == QString::number(i))
            return L(s);
        ++i;
    }
    return t;
}

// A point list: 0 gives the zero text, 1..count the titles.
QString pointDecode(long long code, const char* zero, int count, const std::function<QString(int)>& title)
{
    if (code == 0)
        return L(zero);
    if (code >= 1 && code <= count)
        return title(static_cast<int>(code));
    return plain(static_cast<double>(code));
}
QString stateText(long long v)
{
    if (v == 0)
        return L("OFF");
    if (v == 1)
        return L("ON");
    return L("N/A");
}
QString actionText(long long v)
{
    static const char* const t[] = {"OFF", "ON", "Dialout", "ON and Dialout", "OFF and Dialout"};
    if (v >= 0 && v <= 4)
        return L(t[v]);
    return L("N/A");
}
QString limitText(long long v)
{
    static const char* const t[] = {"Disabled", "Below", "Above"};
    if (v >= 0 && v <= 2)
        return L(t[v]);
    return L("N/A");
}

class Writer {
public:
    Writer(const Input& in) : in_(in), d_(in.records) {}

    QString run()
    {
        s_.put(in_.dateText + QString(5, u' ') + in_.timeText + QString(4, u' ') + in_.boardPath);
        s_.end();
        s_.emptyLines(7);
        using S = Section;
        const std::pair<S, void (Writer::*)()> order[] = {
            {S::PointAssignments, &Writer::pointAssignments},
            {S::DailySchedules, &Writer::dailySchedules},
            {S::HolidaySchedules, &Writer::holidaySchedules},
            {S::SetpointLinking, &Writer::setpointLinking},
            {S::SetpointSchedules, &Writer::setpointSchedules},
            {S::ResetSchedules, &Writer::resetSchedules},
            {S::TemperatureAlarms, &Writer::temperatureAlarms},
            {S::DiDoAlarms, &Writer::diDoAlarms},
            {S::DoAiAlarms, &Writer::doAiAlarms},
            {S::TimeSchedules, &Writer::timeSchedules},
            {S::LoadShedding, &Writer::loadShedding},
            {S::PushbuttonOverrides, &Writer::pushbuttonOverrides},
            {S::OutputLocks, &Writer::outputLocks},
            {S::HistoryMode, &Writer::historyMode},
            {S::SensorSetup, &Writer::sensorSetup},
            {S::LeadLag, &Writer::leadLag},
            {S::AnalogOutputs, &Writer::analogOutputs},
        };
        for (const auto& [section, fn] : order) {
            if (in_.sections[static_cast<int>(section)])
                (this->*fn)();
        }
        return s_.text();
    }

private:
    double firmware() const { return d_.val(1279); }

    void pointAssignments()
    {
        s_.title("Point Assignments", 2);
        for (int n = 1; n <= 8; ++n) {
            s_.put(QStringLiteral("Digital Output %1 = ").arg(n) + d_.rec(614 + n));
            s_.end();
        }
        s_.emptyLines(1);
        for (int n = 1; n <= 8; ++n) {
            s_.put(QStringLiteral("Temperature Input %1 = ").arg(n) + d_.rec(622 + n));
            s_.end();
        }
        s_.emptyLines(1);
        for (int n = 1; n <= 4; ++n) {
            s_.put(QStringLiteral("Digital Input %1 = ").arg(n) + d_.rec(923 + n));
            s_.end();
        }
        s_.emptyLines(1);
        for (int n = 1; n <= 4; ++n) {
            s_.put(QStringLiteral("Analog Output %1 = ").arg(n) + d_.rec(927 + n));
            s_.end();
        }
        s_.emptyLines(4);
    }

    void dailySchedules()
    {
        s_.title("Daily Schedules", 1);
        for (int n = 1; n <= 8; ++n) {
            const int b = 39 + 28 * (n - 1);
            s_.put(L("Output ") + rowNumber(n) + L(" ( ") + d_.outputTitle(n) + L(" )"));
            s_.end();
            s_.put(L("Day of Week"));
            s_.at(20, L("On Time"));
            s_.at(40, L("Off Time"));
            s_.end();
            for (int d = 1; d <= 7; ++d) {
                const int r = b + 4 * (d - 1);
                s_.put(L(kDays[d - 1]));
                s_.at(20, d_.time(r));
                s_.at(40, d_.time(r + 2));
                s_.end();
            }
            s_.emptyLines(1);
        }
        s_.closingGap();
    }

    void holidaySchedules()
    {
        s_.title("Holiday Schedules", 1);
        s_.put(L("Schedule number "));
        s_.at(20, L("Month/Day"));
        s_.end();
        for (int k = 1; k <= 15; ++k) {
            s_.put(rowNumber(k));
            s_.at(20, d_.rec(2 * k - 1) + u'/' + d_.rec(2 * k));
            s_.end();
        }
        for (int k = 1; k <= 8; ++k) {
            s_.put(L("Output") + rowNumber(k) + L("= ") + d_.rec(30 + k) +
                   L("        (Enabled = 1 Disabled = 0)"));
            s_.end();
        }
        s_.closingGap();
    }

    void setpointLinking()
    {
        s_.title("Setpoint Linking Schedules", 2);
        s_.put(L("1.Cooling Setpoint = ") + tenths(signed16(d_.word(1351, 1350))));
        s_.end();
        s_.put(L("1.Heating Setpoint = ") + tenths(signed16(d_.word(1353, 1352))));
        s_.end();
        s_.emptyLines(1);
        s_.put(L("Description  "));
        s_.at(20, L("Setpoint"));
        s_.at(40, L("Offset"));
        s_.end();
        s_.emptyLines(1);
        for (int n = 1; n <= 8; ++n) {
            const int r = 1354 + 3 * (n - 1);
            s_.at(1, in_.titles.output(n));
            s_.at(20, plain(d_.val(r)));
            s_.at(40, tenths(signed16(d_.word(r + 2, r + 1))));
            s_.end();
        }
        s_.closingGap();
    }

    void setpointSchedules()
    {
        s_.title("Setpoint Schedules", 2);
        s_.put(L("Output #"));
        s_.at(20, L("Mode"));
        s_.at(30, L("Sensor"));
        s_.at(40, L("Setp"));
        s_.at(50, L("Deadband"));
        s_.at(60, L("Sb Cool"));
        s_.at(70, L("Sb Heat"));
        s_.at(80, L("Assignment"));
        s_.end();
        // The setpoint and the offset as the setpoint window reads them for
        // this board file, scaled with the set-up of the output's input:
        // from firmware 18 both (the setpoint signed), below 18 the setpoint
        // only and the offset as a whole count. The setbacks as stored.
        const BoardScaling board = BoardScaling::ofRecords(in_.records);
        const bool wide = firmware() >= 18;
        for (int n = 1; n <= 8; ++n) {
            const int r = 449 + 5 * (n - 1);
            const int s = 489 + 2 * (n - 1);
            const int sensor = static_cast<int>(d_.val(r + 1));
            auto scaled = [&](double count, const char16_t* pattern) {
                return fieldForm(board.scale(sensor, fmt(count, pattern)));
            };
            s_.put(rowNumber(n));
            s_.at(20, decodeText(d_.rec(r), {"Disabled", "Cooling", "Heating", "Heat/Cool", "Automatic"}));
            s_.at(30, d_.rec(r + 1));
            s_.at(40, wide ? scaled(signed16(d_.val(r + 2)), u"#00.0") : scaled(d_.val(r + 2), u"00"));
            s_.at(50, wide ? scaled(d_.val(r + 3), u"00.0") : d_.two(r + 3));
            s_.at(60, d_.rec(s));
            s_.at(70, d_.rec(s + 1));
            s_.at(80, u'(' + d_.outputTitle(n) + u')');
            s_.end();
        }
        s_.closingGap();
    }

    void resetSchedules()
    {
        s_.title("Reset Schedules", 2);
        s_.put(L("Output # "));
        s_.at(20, L("Control Action"));
        s_.at(40, L("AO Mode"));
        s_.at(50, L("T Min"));
        s_.at(60, L("T Max"));
        s_.at(70, L("Sp Min"));
        s_.at(80, L("Sp Max"));
        s_.at(90, L("Sensor"));
        s_.at(100, L("Delay"));
        s_.end();
        for (int n = 1; n <= 8; ++n) {
            const int r = 816 + 5 * (n - 1);
            s_.put(rowNumber(n));
            s_.at(20, decode(d_.low(r), {"Disabled", "Direct", "Reverse"}));
            const long long mode = d_.whole(r) & 240;
            s_.at(40, mode == 0    ? L("Disabled")
                      : mode == 16 ? L("Reset Mode")
                      : mode == 32 ? L("Proportional Mode")
                                   : plain(static_cast<double>(mode)));
            s_.at(50, d_.rec(r + 1));
            s_.at(60, d_.rec(r + 2));
            s_.at(70, d_.rec(r + 3));
            s_.at(80, d_.rec(r + 4));
            s_.at(90, d_.rec(855 + n));
            s_.at(100, tenths(d_.word(864, 865)));
            s_.end();
        }
        s_.closingGap();
    }

    void temperatureAlarms()
    {
        s_.title("Temperature Alarm Schedules", 2);
        s_.put(L("Alarm #"));
        s_.at(20, L("Alarm Mode"));
        s_.at(40, L("Control Output"));
        s_.at(60, L("Control Sensor #"));
        s_.at(80, L("Alarm Action"));
        s_.at(100, L("Alarm Setpoint"));
        s_.end();
        for (int n = 1; n <= 8; ++n) {
            const int r = 587 + 3 * (n - 1);
            s_.put(rowNumber(n));
            s_.at(20, decode(d_.whole(585), {"Disabled", "Enabled"}));
            s_.at(40, d_.rec(586));
            s_.at(60, d_.rec(r));
            const long long action = d_.whole(r + 1);
            s_.at(80, action == 1 ? L("Below") : action == 2 ? L("Above") : L("N/A"));
            s_.at(100, d_.rec(r + 2));
            s_.end();
        }
        s_.closingGap();
    }

    // Record of value v (1-based) of the first and second digital-alarm
    // table: below firmware 32 the tables are records 1380-1418 and
    // 1419-1461, from 32 on records 1488-1536 and 1537-1601. The values are
    // laid out as the digital-alarm window reads them for the firmware: one
    // delay a table below 33, a delay an alarm from 33 on.
    int diDoRecord(int v) const { return (firmware() < kDigitalAlarmNewForm ? 1379 : 1487) + v; }
    int doAiRecord(int v) const { return (firmware() < kDigitalAlarmNewForm ? 1418 : 1536) + v; }
    dido::Layout alarmLayout() const { return dido::screenLayout(firmware()); }
    // An alarm's own delay, high byte first, signed as the window shows it.
    QString alarmDelay(int highRec) const
    {
        return fmt(dido::joinDelay(static_cast<int>(d_.whole(highRec)), static_cast<int>(d_.whole(highRec + 1))),
                   u"00");
    }

    void alarmEnableAndDelay(int enableRec, int delayRec)
    {
        s_.put(L("Alarm Main Enable =  ") + (d_.val(enableRec) == 1 ? L("Enabled") : L("Disabled")));
        s_.end();
        if (alarmLayout() == dido::Layout::B)
            return;
        s_.put(L("All Alarms Delay = ") + numberField(d_.val(delayRec)));
        s_.end();
    }

    QString outputTitle(int n) const { return in_.titles.output(n); }

    void diDoAlarms()
    {
        const dido::Layout layout = alarmLayout();
        s_.title("Digital Input / Digital Output Alarm Schedules", 2);
        alarmEnableAndDelay(diDoRecord(1), diDoRecord(2));
        s_.put(L("Alarm #"));
        s_.at(20, L("IF Digital Input"));
        s_.at(50, L("AND Digital Output"));
        s_.at(80, L("THEN  Alarm Action"));
        if (layout == dido::Layout::B)
            s_.at(120, L("Delay"));
        s_.end();
        const auto out = [this](int n) { return outputTitle(n); };
        const auto din = [this](int n) { return in_.titles.digitalInput(n); };
        for (int n = 1; n <= 8; ++n) {
            const int r = diDoRecord(dido::table1Pos(layout, n));
            s_.at(1, rowNumber(n));
            s_.at(20, pointDecode(d_.low(r), "Disabled", 4, din));
            s_.at(40, stateText(d_.high(r)));
            s_.at(50, pointDecode(d_.low(r + 1), "Disabled", 8, out));
            s_.at(70, stateText(d_.high(r + 1)));
            s_.at(80, pointDecode(d_.low(r + 2), "None", 8, out));
            s_.at(100, actionText(d_.high(r + 2)));
            if (layout == dido::Layout::B)
                s_.at(120, alarmDelay(r + 4));
        }
        s_.closingGap();
    }

    void doAiAlarms()
    {
        const dido::Layout layout = alarmLayout();
        s_.title("Digital Output / Temperature Setpoint Alarm Schedules", 2);
        alarmEnableAndDelay(doAiRecord(1), doAiRecord(2));
        s_.put(L("Alarm #"));
        s_.at(20, L("IF Digital Output"));
        s_.at(50, L("AND Analog Input"));
        s_.at(70, L("/ Setpoint"));
        s_.at(90, L("THEN  Alarm Action"));
        if (layout == dido::Layout::B)
            s_.at(130, L("Delay"));
        s_.end();
        const auto out = [this](int n) { return outputTitle(n); };
        const auto ain = [this](int n) { return in_.titles.analogInput(n); };
        for (int n = 1; n <= 8; ++n) {
            const int r = doAiRecord(dido::table2Pos(layout, n));
            s_.at(1, rowNumber(n));
            s_.at(20, pointDecode(d_.low(r), "Disable", 8, out));
            s_.at(40, stateText(d_.high(r)));
            s_.at(50, pointDecode(d_.low(r + 1), "Disabled", 8, ain));
            s_.at(70, limitText(d_.high(r + 1)));
            s_.at(80, tenths(d_.word(r + 3, r + 2)));
            s_.at(90, pointDecode(d_.low(r + 4), "None", 8, out));
            s_.at(110, actionText(d_.high(r + 4)));
            if (layout == dido::Layout::B)
                s_.at(130, alarmDelay(r + 6));
        }
        s_.closingGap();
    }

    void timeSchedules()
    {
        s_.title("Time Schedules", 2);
        s_.put(L("Day Of Week"));
        s_.at(20, L("Mode"));
        s_.at(40, L("Schedule 1"));
        s_.at(60, L("Schedule 2"));
        s_.at(80, L("Schedule 3"));
        s_.at(100, L("Schedule 4"));
        s_.end();
        const QString mode = decodeOr(d_.val(938), "Disabled", "Enabled", "NA");
        for (int n = 1; n <= 8; ++n) {
            s_.put(L("Output # ") + rowNumber(n) + L(" ( ") + d_.outputTitle(n) + L(" )"));
            s_.end();
            for (int d = 1; d <= 7; ++d) {
                const int r = 939 + 14 * (n - 1) + 2 * (d - 1);
                s_.put(L(kDays[d - 1]));
                s_.at(20, mode);
                s_.at(40, plain(static_cast<double>((d_.whole(r) & 240) / 16)));
                s_.at(60, plain(static_cast<double>(d_.whole(r) & 15)));
                s_.at(80, plain(static_cast<double>((d_.whole(r + 1) & 240) / 16)));
                s_.at(100, plain(static_cast<double>(d_.whole(r + 1) & 15)));
                s_.end();
            }
            s_.closingGap();
        }
        s_.title("Time Schedules Selections", 1);
        s_.put(L("Schedule #"));
        s_.at(20, L("On Time"));
        s_.at(40, L("Off Time"));
        s_.end();
        for (int k = 1; k <= 12; ++k) {
            const int r = 1051 + 4 * (k - 1);
            s_.put(rowNumber(k));
            s_.at(20, d_.time(r));
            s_.at(40, d_.time(r + 2));
            s_.end();
        }
        s_.closingGap();
    }

    void loadShedding()
    {
        s_.title("Kw/LoadSheding", 2);
        s_.put(L("Output #"));
        s_.end();
        s_.at(20, L("Shed Point"));
        s_.at(40, L("Meter Mode"));
        s_.at(60, L("Meter Priority"));
        s_.at(80, L("Load Usage"));
        s_.end();
        for (int n = 1; n <= 8; ++n) {
            s_.put(rowNumber(n));
            s_.at(20, plain(d_.word(534, 533)));
            s_.at(40, decodeValue(d_.val(536 + n), {"Disabled", "Enabled"}));
            s_.at(60, d_.rec(544 + n));
            s_.at(80, plain(d_.word(554 + 4 * (n - 1), 553 + 4 * (n - 1))));
            s_.end();
        }
        s_.closingGap();
    }

    void pushbuttonOverrides()
    {
        s_.title("Pushbutton Overrides", 2);
        s_.put(L("Mode"));
        s_.at(20, L("Output#"));
        s_.at(40, L("Control Sensor"));
        s_.at(60, L("Override Minutes"));
        s_.end();
        const QString mode = decodeOr(d_.val(516), "Disabled", "Enabled", "NA");
        for (int n = 1; n <= 8; ++n) {
            const int r = 517 + 2 * (n - 1);
            s_.put(mode);
            s_.at(20, rowNumber(n));
            s_.at(40, d_.rec(r));
            s_.at(60, d_.rec(r + 1));
            s_.end();
        }
        s_.closingGap();
    }

    // The output-locking data set: records 1265-1272 hold the output each
    // output is locked to, 1273 the changeover enable and 1274 (with 1275,
    // high byte, from firmware 18) the changeover setpoint.
    void outputLocks()
    {
        s_.title("Output Locks", 2);
        s_.put(L("Output#"));
        s_.at(20, L("Output Locked To"));
        s_.end();
        for (int n = 1; n <= 8; ++n) {
            s_.put(rowNumber(n));
            s_.at(20, d_.rec(1264 + n));
            s_.end();
        }
        s_.closingGap();
        s_.title("ChangeOver Setpoint", 2);
        s_.put(L("Mode"));
        s_.at(20, L("ChangeOver Setpoint"));
        s_.end();
        s_.put(decodeOr(d_.val(1273), "Disabled", "Enabled", "NA"));
        s_.at(20, firmware() >= kChangeoverTwoBytes ? plain(d_.word(1275, 1274)) : d_.rec(1274));
        s_.end();
        s_.closingGap();
    }

    void historyMode()
    {
        s_.title("History Mode Setup", 2);
        s_.put(L("History Main Enable = ") + decodeOr(d_.val(1299), "Disabled", "Enabled", "NA"));
        s_.end();
        s_.emptyLines(2);
        s_.put(L("History Type"));
        s_.at(35, L("Inputs / Outputs Enabled"));
        s_.at(80, L("Days"));
        s_.at(90, L("Intervals"));
        s_.end();

        struct Row {
            const char* label;
            int b;
            int marks;     // 8 or 4
            bool highHalf; // marks 1-4 from bits 16-128 of b0, 5-8 from bits 1-8 of b1
            int countHigh; // offsets of the count bytes
            int interval;  // offset of the interval, or -1 for daily only
            int items;     // offset of the number of items
        };
        const Row rows[] = {
            {"Analog Inputs ", 1300, 8, false, 2, 1, 6}, {"KW Meters ", 1307, 4, false, 2, 1, 6},
            {"KWH Meters ", 1314, 4, false, 2, -1, 6},   {"KW Peak Meters ", 1321, 4, false, 2, -1, 6},
            {"DI Time Accum ", 1328, 4, false, 3, 2, 7}, {"DO Time Accum ", 1328, 8, true, 3, 2, 7},
        };
        for (const Row& row : rows) {
            s_.at(1, L(row.label));
            for (int k = 1; k <= row.marks; ++k) {
                bool set;
                if (row.highHalf)
                    set = k <= 4 ? (d_.whole(row.b) >> (k + 3)) & 1 : (d_.whole(row.b + 1) >> (k - 5)) & 1;
                else
                    set = (d_.whole(row.b) >> (k - 1)) & 1;
                s_.at(20 + 7 * (k - 1), QString::number(k) + (set ? L("[x]") : L("[ ]")));
            }
            const double count = d_.val(row.b + row.countHigh) * 256 + d_.val(row.b + row.countHigh + 1);
            const double items = d_.val(row.b + row.items);
            QString days;
            if (row.interval >= 0) {
                const double interval = d_.val(row.b + row.interval);
                const long long perDay = Records::wholeOf(items * samplesPerDay(interval));
                if (perDay > 0)
                    days = plain(static_cast<double>(Records::wholeOf(count) / perDay));
                else
                    days = plain(count);
                s_.at(80, days);
                s_.at(90, plain(interval) + L(" min"));
            } else {
                days = items > 0 ? plain(count / items) : plain(count);
                s_.at(80, days);
                s_.at(90, L("Daily Only"));
            }
            s_.closingGap();
        }
    }

    // Samples a day at a history interval; an interval the board does not
    // offer has none, and its days column then shows the plain count.
    static double samplesPerDay(double interval)
    {
        if (interval == 15)
            return 96;
        if (interval == 30)
            return 48;
        if (interval == 60)
            return 24;
        return 0;
    }

    void sensorSetup()
    {
        s_.title("Sensor Setup", 2);
        s_.put(L("Sensor #"));
        s_.at(20, L("Sensor Type"));
        s_.at(40, L("Sensor Minimum"));
        s_.at(60, L("Sensor Maximum"));
        s_.at(80, L("Units"));
        s_.end();
        for (int n = 1; n <= 8; ++n) {
            s_.put(rowNumber(n));
            s_.at(20, decodeText(d_.rec(1110 + n), {"10k Thermistor", "0 - 10vdc ", "4 - 20ma", "Virtual",
                                                    "Average", "0-400 Ohm ", "0-10k / 0 - 5vdc"}));
            s_.at(40, d_.rec(1127 + 2 * (n - 1)));
            s_.at(60, d_.rec(1128 + 2 * (n - 1)));
            s_.at(80, d_.rec(1150 + n));
            s_.end();
        }
        s_.closingGap();
    }

    void leadLag()
    {
        s_.title("Lead/Lag Schedule", 2);
        s_.put(L("Digital Input #"));
        s_.at(20, L("Daily Cycle"));
        s_.at(40, L("Output Control #"));
        s_.end();
        for (int n = 1; n <= 4; ++n) {
            s_.put(rowNumber(n));
            s_.at(20, d_.rec(866));
            s_.at(40, d_.rec(866 + n));
            s_.end();
        }
        s_.closingGap();
        s_.title("Digital Inputs Overrides", 1);
        s_.put(L("Digital Input #"));
        s_.at(20, L("Mode"));
        s_.at(40, L("Override Time (seconds)"));
        s_.at(70, L("Binary Output Control #"));
        s_.end();
        for (int n = 1; n <= 4; ++n) {
            const int r = 872 + 3 * (n - 1);
            s_.put(rowNumber(n));
            s_.at(20, d_.rec(871));
            s_.at(40, plain(d_.word(r, r + 1)));
            s_.at(70, d_.rec(r + 2));
            s_.end();
        }
        s_.closingGap();
    }

    void analogOutputs()
    {
        s_.title("Analog Output Schedule", 2);
        s_.put(L("Analog Output #"));
        s_.at(20, L("Mode"));
        s_.at(30, L("Sensor"));
        s_.at(40, L("Setp"));
        s_.at(50, L("Delay"));
        s_.at(60, L("Action"));
        s_.at(70, L("Gain"));
        s_.at(80, L("Default"));
        s_.at(90, L("Type"));
        s_.end();
        // From firmware 18 the setpoint is two records (a signed count, low
        // byte first) scaled with the set-up of the output's input, as the
        // analog-output window reads it, and the values after it stand one
        // record later; below 18 each value is one record.
        const BoardScaling board = BoardScaling::ofRecords(in_.records);
        const bool wide = firmware() >= kAnalogSetpointTwoBytes;
        for (int n = 1; n <= 4; ++n) {
            const int r = 884 + 10 * (n - 1);
            const int after = wide ? r + 4 : r + 3; // delay, then action .. type
            s_.put(rowNumber(n));
            s_.at(20, decodeOr(d_.val(r), "Disabled", "Enbabled", "NA"));
            s_.at(30, d_.rec(r + 1));
            if (wide) {
                const int count = join16Signed(static_cast<int>(d_.whole(r + 2)) & 255,
                                               static_cast<int>(d_.whole(r + 3)) & 255);
                s_.at(40, fieldForm(board.scale(static_cast<int>(d_.val(r + 1)), fmt(count, u"#00.0"))));
            } else {
                s_.at(40, tenths(d_.val(r + 2)));
            }
            s_.at(50, d_.rec(after));
            s_.at(60, decodeOr(d_.val(after + 1), "Direct", "Reverse", "NA"));
            s_.at(70, d_.rec(after + 2));
            s_.at(80, d_.rec(after + 3));
            s_.at(90, decodeOr(d_.val(after + 4), "Normal", "Economizer", "NA"));
            s_.end();
        }
        s_.closingGap();
    }

    const Input& in_;
    Records d_;
    Sheet s_;
};

// Index of the first character of the file name (after the last separator).
qsizetype fileNameStart(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash + 1;
}

// Index of the "." of the file's own extension, or -1. A name that starts
// with its only "." (".txt") has no extension.
qsizetype extensionDot(const QString& path)
{
    const qsizetype start = fileNameStart(path);
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= start)
        return -1;
    return dot;
}

} // namespace

PointTitles titlesFromRecords(const QStringList& records)
{
    PointTitles t;
    for (int r = 615; r <= 630; ++r)
        t.titles << records.value(r - 1);
    for (int r = 924; r <= 931; ++r)
        t.titles << records.value(r - 1);
    return t;
}

QString headerDate(const QDateTime& when)
{
    return QLocale::system().toString(when.date(), QLocale::ShortFormat);
}

QString headerTime(const QDateTime& when)
{
    const QLocale loc = QLocale::system();
    QString pattern = loc.timeFormat(QLocale::ShortFormat);
    if (!pattern.contains(u's')) {
        const qsizetype m = pattern.lastIndexOf(QStringLiteral("mm"));
        if (m >= 0)
            pattern.insert(m + 2, QStringLiteral(":ss"));
    }
    return loc.toString(when.time(), pattern);
}

QString write(const Input& in)
{
    return Writer(in).run();
}

QString reportFileName(const QString& chosen)
{
    if (chosen.contains(u'#'))
        return chosen;
    return reportBaseName(chosen) + QStringLiteral(".txt");
}

QString reportBaseName(const QString& fileName)
{
    const qsizetype dot = extensionDot(fileName);
    return dot < 0 ? fileName : fileName.left(dot);
}

namespace {
// The part of a board file's name a report is named by: 0 up to its first
// ".", 1 without its last extension, 2 the whole name.
QString namePart(const QString& file, int level)
{
    const qsizetype dot = level == 0 ? file.indexOf(u'.') : level == 1 ? file.lastIndexOf(u'.') : -1;
    return dot < 0 ? file : file.left(dot);
}
} // namespace

QStringList reportNames(const QStringList& boardFiles)
{
    std::vector<int> level(static_cast<size_t>(boardFiles.size()), 0);
    const auto nameOf = [&](qsizetype i) { return namePart(boardFiles[i], level[static_cast<size_t>(i)]); };
    // Levels only go up, so this ends.
    for (bool moved = true; moved;) {
        moved = false;
        QHash<QString, QList<qsizetype>> byName;
        for (qsizetype i = 0; i < boardFiles.size(); ++i)
            byName[nameOf(i)].append(i);
        for (const QList<qsizetype>& group : std::as_const(byName)) {
            if (group.size() < 2)
                continue;
            QList<qsizetype> stuck; // a longer part is the same for these
            for (qsizetype i : group) {
                int& l = level[static_cast<size_t>(i)];
                if (l < 2 && namePart(boardFiles[i], l + 1) != nameOf(i)) {
                    ++l;
                    moved = true;
                } else {
                    stuck.append(i);
                }
            }
            // One keeps its name; more take their whole names.
            if (stuck.size() > 1)
                for (qsizetype i : stuck)
                    if (level[static_cast<size_t>(i)] < 2) {
                        level[static_cast<size_t>(i)] = 2;
                        moved = true;
                    }
        }
    }
    QStringList names;
    for (qsizetype i = 0; i < boardFiles.size(); ++i)
        names << nameOf(i);
    return names;
}

} // namespace tvx::report
