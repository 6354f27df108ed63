#pragma once
// The lines of the history file around the record lines: the head of each
// item's section, the totals and amount lines, the billing block of the
// old-layout kWh meters and the two closing lines. Every line ends with CR LF;
// titles and billing texts are written as they stand.
#include "history/histsetup.h"

#include <QString>
#include <QStringList>
#include <array>

namespace tvx::history {

// The items of a retrieval, by their check-box index.
enum Item { KwhMeter1 = 0, KwhMeter2 = 1, KwhMeter3 = 2, KwhMeter4 = 3, KwMeter = 4, KwPeak1 = 5,
            KwPeak2 = 6, KwPeak3 = 7, KwPeak4 = 8, Inputs = 9, SelectAll = 10, Runtimes = 11 };

// The point titles the heads carry.
struct Titles {
    std::array<QString, 4> dilog;   // meters and digital inputs 1-4
    std::array<QString, 8> alog;    // analog inputs 1-8
    std::array<QString, 8> digiout; // digital outputs 1-8
};

// The head line of an item's section ("" for an item that has none in the
// layout: the per-meter items of the new layout, run times of the old one).
QString headLine(int item, bool newLayout, const HistSetup& s, const Titles& t);

// ",,Total KwH Usage:,a,b,c,d" (new) or ",,,,,Total KwH Usage,a" (old).
QString totalsLine(bool newLayout, const std::array<double, 4>& totals);
QString oldTotalsLine(double total);
// ",,,,,Amount Due: ,$x.xx".
QString amountLine(const QString& amount);
// The two closing lines of a section.
QString closingLines();

// A total text as the file shows it.
QString totalText(double v);
// Total times price, formatted "$##0.00".
QString amountText(double total, const QString& price);

// The billing data of one meter as the billing window shows it.
struct BillingFields {
    QString tenant, address, city, state, zip, billdate, duedate, price, comments;
};

// The six lines written before the head of an old-layout kWh meter 2-4.
QString billingBlock(const BillingFields& b);

// A statement: 23 lines.
QString statement(const BillingFields& b, double totalPulses, const QString& amount);

// The statement file for meter n: the chosen name (without extension),
// "Meter", n, "_", the tenant and ".txt"; characters a file name may not hold
// become "_".
QString statementPath(const QString& base, int meter, const QString& tenant);

// The path of the history file and the base of the statement names from the
// path the user chose: only the file's own extension is changed to ".csv"
// (one without an extension gets it added).
struct ChosenFile {
    QString csvPath;
    QString base; // without the extension
};
ChosenFile chosenFile(const QString& path);

} // namespace tvx::history
