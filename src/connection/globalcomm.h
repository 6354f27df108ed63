#pragma once
// globalcomm ("Global I/0 Setup"): whether the board takes part in global
// communication, the feature byte whose bits enable the global OAT, KW,
// alarms, overrides, VAV time schedules and time, and the board count. Read
// from the board with command 81, written with command 80 (both only from
// firmware 17 on), kept in records 1262-1264 of the board file through the
// hidden list gslist. The window also carries the zone address of
// Form6.zonedata in a hidden box.

#include "app/datasetwindow.h"
#include "link/frame.h"

#include <QString>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace tvx {

class Globalcomm : public DataSetWindow {
    Q_OBJECT
public:
    static constexpr const char* kName = "globalcomm";
    Globalcomm();
    ~Globalcomm() override;

    // The feature bits, one check box each (bits 64 and 128 have none).
    enum Bit { Oat = 1, Kw = 2, Alarm = 4, Overrides = 8, Vav = 16, Time = 32 };

    // gsdata elements 1-3 as decimal text: enable value, feature byte,
    // board count. Element 0 is unused.
    QString gsdata[4];

    void gsdisplay(); // gsdata into the controls
    void gsdbload();  // gsdata into gslist, the zone-address box into Form6.zonedata
    void gsdbopen();  // gslist into gsdata, Form6.zonedata into the zone-address box
    void gsreceive(); // command 81
    void gsload();    // command 80

    void saveall_Click();
    void gdone_Click();
    bool editMode() const { return gseditflg_; }
    // The Send press's send-all waits for the line or runs.
    bool sending() const { return sending_; }

    QAbstractButton* exitButton() override;
    void sendEnded() override { declined_.clear(); }
    QCheckBox* box(Bit bit);
    QCheckBox* genb();
    QLineEdit* bcount();
    QLineEdit* zoneaddress();
    QPushButton* saveall();
    QGroupBox* frame();

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    void featureClicked(Bit bit);
    // Caption "Edit", the values disabled.
    void leaveEditMode();
    int value(int element) const;

    struct Ui;
    Ui* ui_ = nullptr;
    bool gseditflg_ = false;
    bool sending_ = false;
    // The user's moves (Edit, Send, a close): a read running since before
    // the last one shows nothing.
    unsigned moves_ = 0;
    bool closedWhileSending_ = false;
    // The values are the board's when it answered them on this connection
    // (boardNow() then, or Yes to the question). What the board file or a
    // read filled them with tells what was changed since (typed); none
    // filled yet: all typed. No for the send-all running.
    QString gsBoard_;
    QString gsFilled_[4];
    bool gsSaved_ = false; // the board file opened held a save of the set
    QString declined_;
    // Before a send over the link: reads what this board has not answered
    // (the user's changes stay), and where it cannot be read asks once.
    // False when nothing may be written.
    bool readFirst();
    TransferArray txd_ = makeTransfer(101);
    TransferArray rxd_ = makeTransfer(kTransferSize);
};

inline Globalcomm& globalcomm()
{
    return win<Globalcomm>();
}

} // namespace tvx
