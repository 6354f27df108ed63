#pragma once
// iosetup ("Sensor Setup"): the sensor set-up of a main board's eight analog
// inputs (sensor type, low and high range, unit text, decimals code) and the
// Celsius flag; in frames hidden as designed, the minimum ON/OFF times and
// reverse action of the eight digital outputs and the sensor averaging,
// which travel between the board file and the board with the rest.
//
// The types, ranges (from firmware 18 the bytes of the sensor block) and
// decimals codes: the window works on its own copy of the sensor set-up.
// The shared one that the scaling service reads (app/scaling.h) takes the
// copy only when it becomes the board's: unpacked from the board file,
// stored in it (and sent), or, for what a read brings, answered by the
// board. A change left unsent and unstored scales nothing outside the
// window, and closing the window gives it back. The unit texts and the
// reverse mask are the main window's global fields.
//
// Hidden lists: ioList (records 1111-1150: 16 type bytes, 16 ranges),
// moflist (1208-1224 and 1470-1478: minimum ON/OFF, then from firmware 18
// the decimals codes) and salist (1225-1233 and 1487: averaging, then from
// firmware 18 the Celsius box).
//
// Departures from the shared life cycle: the range boxes reach the data set
// only on the second Edit press (or, in edit mode, at the close); the send
// and read sequences switch on the firmware version; the close is never
// refused; the load step neither sets the titles nor clears the error flag.

#include "app/datasetpattern.h"
#include "common/command.h"
#include "setup/points/sensordata.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace tvx {

class Iosetup : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "iosetup";
    static constexpr int kInputs = 8;
    static constexpr int kOutputs = 8;
    Iosetup();
    ~Iosetup() override;

    // ---- public procedures ----
    void aiassignin(); // row labels from the point titles
    void ioload();     // send sequence
    void ioreceive();  // read sequence
    void iodisplay();
    void iodbload() { dbload(); }
    void iodbopen() { dbopen(); }
    bool idiotproof() override;
    void ldiovar();    // range and reverse boxes into the data set
    void iosavecopy() { savecopy(); }
    void iochangechk() { changed(); }
    // The sensor block and the Celsius flag, one exchange each.
    void stload();
    void streceive();
    void cfload();
    void cfreceive();

    void sendDataSet() override { ioload(); }
    void receiveDataSet() override { ioreceive(); }
    void dbload() override;
    void dbopen() override;
    void savecopy() override;
    void changed() override; // also sets changedflg

    // ---- data ----
    // The window's working set-up (what it shows and sends).
    SensorSetup& setup() { return work_; }
    const SensorSetup& setup() const { return work_; }
    sensordata::Own& own() { return own_; }
    bool changedflg = false;

    // ---- controls (index 0-based, as the control arrays) ----
    QComboBox* sensortype(int i);
    QLineEdit* sensordefine(int i);
    QLineEdit* sensunit(int i);
    QComboBox* digit(int i);
    QCheckBox* fc();
    QLineEdit* mof(int i);
    QLineEdit* sa(int i);
    QCheckBox* doaction(int i);
    QCheckBox* mofenb();
    QCheckBox* saenb();
    QLabel* inputLabel(int n); // row label of input n (1-8)

protected:
    // The sensor types, minimum ON/OFF times and averaging entries that
    // travel to the board must fit their bytes. Only the types of inputs
    // 1-8 can be put right on screen (their lists); the other values are in
    // frames hidden as designed.
    std::vector<Stray> strayValues() const override;
    QString caption() const override { return QStringLiteral("Sensor Setup"); }
    QString readButtonName() const override { return QStringLiteral("iodwnload"); }
    QString exitButtonName() const override { return QStringLiteral("ioexit"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    void takeInFromControls() override { ldiovar(); }
    void Form_Load() override;
    void firstEditPress() override;
    void secondEditPress() override;
    bool closeStep() override;
    void storedInBoardFile() override { commit(); }
    void releaseControls() override;
    // The working set-up, the hidden frames' values, the Celsius flag and
    // the unit texts are the window's values: unread until the board
    // answers them or the user changes them.
    QStringList besideValues() const override;
    void setBesideValues(const QStringList& values) override;
    QString besideName(int i) const override;
    // Value by value: the sensor block (ranges, units, reverse mask) is
    // read from firmware 19, the Celsius flag from 29; below, a Send writes
    // them only when the user typed one of them (the block) or it (the
    // flag), or the board file holds ranges a save wrote (the block), and
    // then asks for the rest of the block: what the board cannot be read
    // for is never written from the board file's blanks unasked. Decimals
    // never go to the board; the minimum ON/OFF times and the averaging go
    // from 17, the type options from 21.
    bool besideSavedAt(int i) const override;
    bool besideReadable(int i) const override;
    bool besideGoes(int i) const override;
    command::UnreadFrom besideFrom(int i) const override;

private:
    double firmware() const;
    // Whether the Send writes the sensor block / the Celsius flag now.
    bool blockGoes() const;
    // No value of the sensor block (ranges, units, reverse mask) was
    // answered, typed or saved.
    bool blockUnread() const;
    bool celsiusGoes() const;
    // A Send the user can be asked about (online, not a bulk run).
    static bool asked();
    void ioinitlists();
    void sendFramesOf(const std::vector<sensordata::Frame>& frames);
    bool read(const sensordata::Frame& f);
    void store(sensordata::Read what);
    void readOne(sensordata::Read what);
    void showUnits();
    // The working set-up becomes the one the scaling reads.
    void commit();
    // The working set-up (and the unit texts) go back to the one the
    // scaling reads: what was neither stored nor sent is dropped.
    void giveBack();

    SensorSetup work_;
    // The unit texts as last stored, unpacked or read.
    QStringList committedUnits_;
    sensordata::Own own_;
    // The saved copy for the change check.
    SensorSetup savedSetup_;
    sensordata::Own savedOwn_;
    QStringList savedUnits_;
    bool filling_ = false; // the lists are being filled: their events do nothing
    // The open board file held ranges a save wrote when it was opened.
    bool blockSaved_ = false;
    // The Celsius flag's record as the board file held it, and whether it
    // is the user's (a save of the set wrote it, from firmware 18).
    QString celsiusRecord_;
    bool celsiusSaved_ = false;
    // The board file each input's option pair was chosen for (types 5 and
    // 6): on another board the pair follows the type being sent.
    command::Tie pairChosen_[9];

    QGroupBox* frames_[4] = {};
    QLabel* inputLabels_[kInputs] = {};
    QLabel* outputLabels_[kOutputs] = {};
    QLabel* averagingLabels_[2] = {};
    QComboBox* sensortype_[kInputs] = {};
    QLineEdit* sensordefine_[2 * kInputs] = {};
    QLineEdit* sensunit_[kInputs] = {};
    QComboBox* digit_[kInputs] = {};
    QCheckBox* fc_ = nullptr;
    QCheckBox* mofenb_ = nullptr;
    QLineEdit* mof_[2 * kOutputs] = {};
    QCheckBox* saenb_ = nullptr;
    QLineEdit* sa_[8] = {};
    QCheckBox* doaction_[kOutputs] = {};
};

inline Iosetup& iosetup()
{
    return win<Iosetup>();
}

// Registers the sensor window with the job store and its opener.
void registerIosetup();

} // namespace tvx
