#pragma once
// Mainform, the one window of Qelnet: it opens a serial port to a network
// expander module, shows the module's report under "Current Settings" and
// sends it the default settings of the seed database ("BoardData").
//
// Control arrays are named with their index: "ipaddress0" is the default
// IP address box, "ipaddress1" the current one; the same for nmask, gway,
// portbox, zone, portbaud, Zoneenb and rs485enb.

#include "common/window.h"
#include "expander/lineprotocol.h"
#include "expander/replyparser.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSerialPort;
class QTimer;

namespace tvx::expander {

struct QelnetVersion {
    static constexpr int major = 2;
    static constexpr int minor = 0;
    static constexpr int revision = 5;
};

class Mainform : public Window, private ReplyParser::Host {
    Q_OBJECT
public:
    static constexpr const char* kName = "Mainform";
    Mainform();
    ~Mainform() override;

    // "Tarvo Qelnet    Version: 1.2.3".
    static QString caption(int major, int minor, int revision);

    // Opens the port of the "Comm Port" box at "<Baudrate>,N,8,1"; nothing
    // when it is open. A refusal shows "Comm error  <n>  <description>".
    void openport();
    // Sends the default settings, one line each, pausing between them.
    // False when they were refused or the port closed during the send.
    bool dataout();
    void closeport();
    // Received bytes (the port's receive event).
    void DataIn(const QByteArray& indat2);
    // The program's pause: processes events for the given seconds.
    void Wait(double seconds);

    void connect_Click();
    void sdat_Click();
    void rst_Click();
    void vbox_Click();
    void macenb_Click();
    // Serial events: 2 is reception.
    void MSComm1_OnComm(int event);
    void Timer1_Timer();

    const ReplyParser& parser() const { return parser_; }
    bool portOpen() const;
    bool sending() const { return sending_; }

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    void Form_Unload() override;
    void controlsReleased() override;

private:
    // ReplyParser::Host
    bool qtvOnly() const override;
    bool qtvWithMac() const override;
    void storeText(Field f, const QString& text) override;
    void storeCheck(Field f, bool checked) override;
    void showStatus(const QString& text) override;
    void rawChanged() override;
    void enableSend() override;
    void showMessage(const QString& text) override;

    Settings defaultSettings() const;
    void clearCurrent();
    void variantBoxClicked(bool checked);
    void loadDefaults();
    void commError(int number, const QString& description);

    ReplyParser parser_{*this};
    std::unique_ptr<QSerialPort> port_;
    QTimer* timer_ = nullptr;
    bool sending_ = false;
    bool parsing_ = false;
    bool pendingRun_ = false;

    QComboBox* comText1_ = nullptr;
    QComboBox* baudbox_ = nullptr;
    std::array<QLineEdit*, 2> ipaddress_{}, nmask_{}, gway_{}, portbox_{}, zone_{}, portbaud_{};
    std::array<QCheckBox*, 2> Zoneenb_{}, rs485enb_{};
    QLineEdit* macaddress_ = nullptr;
    std::array<QLabel*, 4> zoneBaudLabels_{}; // Label11, Label12, Label13, Label15
    QPushButton* rst_ = nullptr;
    QPushButton* connect_ = nullptr;
    QPushButton* sdat_ = nullptr;
    QCheckBox* vbox_ = nullptr;
    QCheckBox* macenb_ = nullptr;
    QLabel* status_ = nullptr;
    QLineEdit* alldat_ = nullptr;
};

inline Mainform& mainform()
{
    return win<Mainform>();
}

} // namespace tvx::expander
