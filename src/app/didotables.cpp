#include "app/didotables.h"

#include "common/numtext.h"

#include <cmath>

namespace tvx::dido {

namespace {
constexpr int kOldTable1 = 39;
constexpr int kOldTable2 = 43;
constexpr double kNewLayout = 33;
constexpr double kOldestRead = 21;
constexpr double kNewRecords = 32;
} // namespace

Layout screenLayout(double firmware)
{
    return firmware < kNewLayout ? Layout::A : Layout::B;
}

Layout sendLayout(double firmware)
{
    if (firmware <= kOldestRead)
        return Layout::None;
    return screenLayout(firmware);
}

Layout readLayout(double firmware)
{
    return sendLayout(firmware);
}

int tableSize(Layout layout, int table)
{
    if (layout == Layout::None)
        return 0;
    if (layout == Layout::A)
        return table == 1 ? kOldTable1 : kOldTable2;
    return table == 1 ? kTable1 : kTable2;
}

int table1Pos(Layout layout, int alarm)
{
    return layout == Layout::B ? 2 + 6 * (alarm - 1) : 4 + 3 * (alarm - 1);
}

int table2Pos(Layout layout, int alarm)
{
    return layout == Layout::B ? 2 + 8 * (alarm - 1) : 4 + 5 * (alarm - 1);
}

Pair splitPair(int value)
{
    return {value & 15, (value & 240) / 16};
}

int joinPair(int low, int high)
{
    return low + 16 * high;
}

DelayBytes splitDelay(double typed)
{
    const auto whole = static_cast<long long>(roundEven(typed));
    return {whole / 256, whole & 255};
}

namespace {
int signed16(long long v)
{
    return static_cast<int>(v >= 32768 ? v - 65536 : v);
}
} // namespace

int joinDelay(int high, int low)
{
    return signed16(static_cast<long long>(high) * 256 + low);
}

SetpointBytes splitSetpoint(double raw)
{
    auto whole = static_cast<long long>(roundEven(raw));
    if (whole < 0)
        whole += 65536;
    return {whole & 255, whole / 256};
}

int joinSetpoint(int low, int high)
{
    return signed16(static_cast<long long>(high) * 256 + low);
}

QStringList listOrder(const QStringList& table1, const QStringList& table2, double firmware)
{
    auto value = [](const QStringList& t, int i) { return numstr(numval(t.value(i))); };
    QStringList out;
    if (firmware >= kNewRecords) {
        for (int i = 1; i <= kTable1; ++i)
            out << value(table1, i);
        for (int i = 1; i <= kTable2; ++i)
            out << value(table2, i);
        return out;
    }
    for (int i = 1; i <= kOldTable1; ++i)
        out << value(table1, i);
    for (int i = 1; i <= kOldTable2; ++i)
        out << value(table2, i);
    for (int i = kOldTable1 + 1; i <= kTable1; ++i)
        out << value(table1, i);
    for (int i = kOldTable2 + 1; i <= kTable2; ++i)
        out << value(table2, i);
    return out;
}

void fromList(const QStringList& items, double firmware, QStringList& table1, QStringList& table2)
{
    const bool whole = firmware >= kNewRecords;
    const int n1 = whole ? kTable1 : kOldTable1;
    const int n2 = whole ? kTable2 : kOldTable2;
    for (int i = 1; i <= n1; ++i)
        table1[i] = items.value(i - 1);
    for (int i = 1; i <= n2; ++i)
        table2[i] = items.value((whole ? kTable1 : kOldTable1) + i - 1);
}

} // namespace tvx::dido
