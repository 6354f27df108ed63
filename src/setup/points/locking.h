#pragma once
// locking ("Output Locking/OAT Changeover/Setpoint Linking"): for each
// digital output the output it is locked to; the outdoor-air changeover
// (enable, setpoint, cooling and heating offsets, temperatures of analog
// input 8); and from firmware 21 setpoint linking (cooling and heating
// setpoints, per output a setpoint number with a signed offset, a stat
// link).
//
// Data set: elements 1-13 the locking values, 14-44 the linking values
// 1-31 (hidden list lockList, records 1265-1277 and 1349-1379). Command 62
// sends the locking values (13 bytes from firmware 18, else 10), command 61
// reads them (19 / 16 bytes); from firmware 21 command 98 sends the linking
// values (31 bytes) and 99 reads them (37 bytes). No menu shows the window:
// the main window and the bulk transfer drive it hidden.
//
// Departures from the shared life cycle: the boxes are taken in (scaled
// back through input 8) at the second Edit press and checked again before
// anything is stored; the close asks nothing of a refresh.

#include "app/datasetpattern.h"

class QLineEdit;
class QRadioButton;

namespace tvx {

namespace lockdata {
constexpr int kLocking = 13;
constexpr int kLinking = 31;
constexpr int kElements = kLocking + kLinking;
constexpr int kInput = 8; // outdoor air
// Element of linking value j (1-31).
constexpr int link(int j)
{
    return kLocking + j;
}
} // namespace lockdata

class Locking : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "locking";
    Locking();
    ~Locking() override;

    void olload() { sendDataSet(); }
    void olreceive() { receiveDataSet(); }
    void oldisplay() { display(); }
    void ldolvar() { takeIn(); }
    void oldbload() { dbload(); }
    void oldbopen() { dbopen(); }
    void olassignout() { assignout(); }
    void sendDataSet() override;
    void receiveDataSet() override;

    QLineEdit* box(const QString& name);
    QRadioButton* option(const QString& name);

protected:
    QString caption() const override
    {
        return QStringLiteral("Output Locking/OAT Changeover/Setpoint Linking");
    }
    QString readButtonName() const override { return QStringLiteral("olupdate"); }
    QString exitButtonName() const override { return QStringLiteral("oldone"); }
    QString saveallCaption() const override { return QStringLiteral("&Save Data To File"); }
    MsgIcon invalidIcon() const override { return MsgIcon::None; }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    void takeInFromControls() override;
    Range rangeOf(int k) const override;
    QString valueName(int k) const override;
    void secondEditPress() override;

private:
    double firmware() const;
    void select(const QString& name, bool on);
};

inline Locking& locking()
{
    return win<Locking>();
}

void registerLocking();

} // namespace tvx
