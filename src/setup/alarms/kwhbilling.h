#pragma once
// kwhbilling ("Sub Metering Setup"): for each of the four pulse meters a
// billing header of nine free-text fields (tenant name, address, city,
// state, zip, price per pulse, billing date, due date, comments). The
// fields live in the board file only.
//
// The data set has 37 texts, kept as typed: meter m's nine fields start at
// 1, 10, 19 and 29; element 28 belongs to no meter and keeps what the board
// file held. Hidden list billList (37 items, records 1658-1694; record 1695
// is written empty).
//
// Departures from the shared life cycle: no board frames, no check and no
// save question; the window edits one meter at a time, and "&Save To File"
// stores all four meters in the board file. The history retrieval selects
// the meters one after another and reads the nine boxes.

#include "app/datasetpattern.h"

class QLineEdit;
class QRadioButton;

namespace tvx {

class KwhBilling : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "kwhbilling";
    static constexpr int kElements = 37;
    KwhBilling();
    ~KwhBilling() override;

    // The members by their own names.
    void diassign() { assignout(); }
    void billdisplay() { display(); }
    void billdbload();
    void billdbopen();
    void progmanual();
    void saveall_Click(); // "&Save To File"
    void pbsexit_Click() { exit_Click(); }

    // First field of the meter on display (1, 10, 19 or 29).
    int billpos = 1;

    // Controls: dmOption1..4 (m), the nine boxes by field (1..9).
    QRadioButton* dmOption(int m);
    QLineEdit* field(int k);
    static const char* fieldName(int k); // "tenant" .. "comments"

    bool idiotproof() override { return true; } // free text, as typed
    // Kept in the board file only: nothing goes to the board.
    bool sendsItsSet() const override { return false; }

protected:
    // Both presses run the window's own input check.
    bool checkPress() override { return idiotproof(); }
    QString caption() const override { return QStringLiteral("Sub Metering Setup"); }
    QString exitButtonName() const override { return QStringLiteral("pbsexit"); }
    QString saveallCaption() const override { return QStringLiteral("&Save To File"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    void firstEditPress() override { saveall_Click(); }
    bool closeStep() override { return true; } // edits not saved are dropped
    void Form_Load() override;
    void releaseControls() override;

private:
    void selectMeter(int meter);
    QStringList billscr_ = QStringList(10); // element 0 unused
    QRadioButton* option_[5] = {};
    QLineEdit* box_[10] = {};
};

inline KwhBilling& kwhBilling()
{
    return win<KwhBilling>();
}


} // namespace tvx
