// The billing data window: four meters' nine text fields through the board
// file, the meter switch, the display forms and "&Save To File".

#include "meteringfixture.h"

#include "setup/alarms/kwhbilling.h"
#include "setup/alarms/metering.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

// w is the one billing window. open() loads it, reads the board file and assigns the meter names
// before billdisplay fills the nine fields.
class Billing : public MeteringTest {
protected:
    KwhBilling& w = kwhBilling();

    void open()
    {
        w.load();
        ASSERT_TRUE(form1().openbillstat());
        w.diassign();
        w.billdisplay();
    }
    QStringList boxes()
    {
        QStringList out;
        for (int k = 1; k <= 9; ++k)
            out << w.field(k)->text();
        return out;
    }
    void save() { w.control<QPushButton>("saveall")->click(); }
};

} // namespace

TEST_F(Billing, RecordsOfEachMeterAndTheTwoOutsideAnyMeter)
{
    // Every record from 1658 to 1695 gets its own text, so any record written to the wrong place
    // shows up by name.
    for (int r = 1658; r <= 1695; ++r)
        rec(r) = QStringLiteral("r%1").arg(r);
    rec(1660) = "";
    // dbsave writes the record array to the board file, so the fileRecord checks below start from
    // these texts.
    ASSERT_TRUE(form1().dbsave());
    open();
    EXPECT_EQ(w.form()->windowTitle(), "Sub Metering Setup");
    EXPECT_EQ(boxes().mid(0, 3), (QStringList{"r1658", "r1659", ""}));

    struct Case {
        int meter;
        int firstRecord;
    } cases[] = {{2, 1667}, {3, 1676}, {4, 1686}, {1, 1658}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter);
        w.dmOption(c.meter)->setChecked(true);
        // billpos is the 1-based index of the shown meter's first field. For meter 3 it is 1676 -
        // 1658 + 1 = 19.
        EXPECT_EQ(w.billpos, metering::billFirstIndex(c.meter));
        EXPECT_EQ(w.field(1)->text(), QStringLiteral("r%1").arg(c.firstRecord));
        EXPECT_EQ(w.field(9)->text(), QStringLiteral("r%1").arg(c.firstRecord + 8));
    }
    w.dmOption(4)->setChecked(true);
    w.field(1)->setText("Bakery");
    save();
    EXPECT_EQ(fileRecord(1686), "Bakery");
    EXPECT_EQ(fileRecord(1685), "r1685"); // belongs to no meter: kept
    EXPECT_EQ(fileRecord(1695), "");      // never packed: written empty
    EXPECT_EQ(fileRecord(1660), "");      // an empty field stays empty
    EXPECT_EQ(fileRecord(1694), "r1694");
    EXPECT_EQ(fileRecord(1684), "r1684");
}

TEST_F(Billing, SwitchStoresTheShownMeterAndFormatsShowAtTheNextDisplay)
{
    open();
    w.field(1)->setText("Cafe");
    w.field(6)->setText("1.5");
    w.field(7)->setText("12/25/2024");
    w.field(8)->setText("someday");
    // Switching stores the shown meter's fields into dat and shows meter 3, whose records are
    // empty here.
    w.dmOption(3)->setChecked(true);
    EXPECT_EQ(w.dat(1), "Cafe");
    EXPECT_EQ(w.dat(6), "1.5"); // stored as typed
    EXPECT_EQ(w.dat(7), "12/25/2024");
    EXPECT_EQ(boxes(), QStringList(9, ""));
    EXPECT_EQ(w.billpos, 19);

    w.dmOption(1)->setChecked(true);
    // Meter 1 is redisplayed with the price at two decimals and a two-digit year. Text that is not
    // a date stays as typed.
    EXPECT_EQ(w.field(6)->text(), "1.50");
    EXPECT_EQ(w.field(7)->text(), "12/25/24");
    EXPECT_EQ(w.field(8)->text(), "someday");
    EXPECT_EQ(w.dat(6), "1.5");
    save(); // saves the texts as they stood before its own redisplay
    EXPECT_EQ(fileRecord(1663), "1.50");
    EXPECT_EQ(fileRecord(1664), "12/25/24");
}

TEST_F(Billing, SaveKeepsThePriceAsTypedUntilTheNextStore)
{
    open();
    w.field(6)->setText("1.5");
    // The save writes the price as typed and only then redisplays it formatted. The second save
    // collects "1.50" from the box.
    save();
    EXPECT_EQ(fileRecord(1663), "1.5");
    EXPECT_EQ(w.field(6)->text(), "1.50");
    save();
    EXPECT_EQ(fileRecord(1663), "1.50");
}

TEST_F(Billing, TypingLimitsAndExitDropsUnsavedEdits)
{
    rec(1658) = "Old Tenant";
    open();
    w.form()->show();
    struct Case {
        int field;
        const char* typed;
        int kept;
    } cases[] = {{4, "CAL", 2}, {5, "1234567", 6}, {1, "x", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        w.field(c.field)->clear();
        QTest::keyClicks(w.field(c.field), c.typed);
        EXPECT_EQ(w.field(c.field)->text().size(), c.kept);
    }
    QLineEdit* comments = w.field(9);
    QTest::keyClicks(comments, QString(130, 'c'));
    EXPECT_EQ(comments->text().size(), metering::kBillRecordLength); // one record
    w.control<QPushButton>("pbsexit")->click();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    // Exit writes nothing to the board file and leaves the record array as it was loaded.
    EXPECT_EQ(fileRecord(1658), "");
    EXPECT_EQ(rec(1658), "Old Tenant");
}

TEST_F(Billing, Screenshot)
{
    for (int n = 0; n < 4; ++n)
        form1().globals.dilog[n] = QStringLiteral("Suite %1").arg(101 + n);
    const char* fields[] = {"Harbor Bakery", "12 Quay Street", "Portland", "ME", "04101",
                            "0.12",          "1/31/2025",      "2/15/2025", "Meter read on the last day"};
    for (int k = 0; k < 9; ++k)
        rec(1658 + k) = fields[k];
    open();
    screenshot(w.form(), "kwhbilling-window.png");
}

TEST_F(Billing, BoardFileRefreshShowsTheNewFileAndSaveAllLeavesTheFieldsAlone)
{
    open();
    w.field(1)->setText("typed, not saved");
    rec(1658) = "From the new file";
    // updateform redisplays from the record array and overwrites the unsaved typing.
    form1().updateform();
    EXPECT_EQ(w.field(1)->text(), "From the new file");
    rec(1658) = "";
    ASSERT_TRUE(form1().saveform()); // the billing fields are not collected
    EXPECT_EQ(rec(1658), "");
}
