/*
 * Builds and runs the Qelnet window: a default frame (index 0) and a current frame (index 1), the
 * port and variant controls, and the status and raw-data lines. Received bytes go from the port's
 * readyRead through DataIn into the ReplyParser. A 1 ms timer starts each parse run, so runs do
 * not nest. The parser writes back through the Host methods at the end of the file. A send reads
 * the default boxes, checks them, and writes each planned line with a pause, while sending_ blocks
 * a second send. Reset closes the port and clears the current frame and the parser.
 */
#include "expander/mainform.h"

#include "common/dialogs.h"
#include "common/entrybox.h"
#include "common/programfolder.h"
#include "common/serialdevice.h"
#include "common/wait.h"
#include "expander/defaults.h"
#include "seeddb/seeddb.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTimer>
#include <QVBoxLayout>

namespace tvx::expander {

namespace {

// Passed to limitTyping for the address, mask and gateway boxes of both frames.
constexpr int kTypedIpChars = 25; // address, mask and gateway boxes

} // namespace

Mainform::Mainform() : Window(QString::fromLatin1(kName)), port_(std::make_unique<QSerialPort>())
{
    // Reception is forwarded as event 2, the only event MSComm1_OnComm acts on.
    QObject::connect(port_.get(), &QSerialPort::readyRead, this, [this] { MSComm1_OnComm(2); });
    timer_ = new QTimer(this);
    // The timer moves the parse out of readyRead into its own turn of the event loop. Timer1_Timer
    // stops it at once, so each start gives one run.
    timer_->setInterval(1);
    QObject::connect(timer_, &QTimer::timeout, this, [this] { Timer1_Timer(); });
}

Mainform::~Mainform()
{
    if (port_->isOpen())
        port_->close();
}

QString Mainform::caption(int major, int minor, int revision)
{
    // caption(2, 0, 5) gives "Tarvo Qelnet    Version: 2.0.5", with four blanks before "Version".
    return QStringLiteral("Tarvo Qelnet    Version: %1.%2.%3").arg(major).arg(minor).arg(revision);
}

// ---------------------------------------------------------------------------
// The window

QWidget* Mainform::createForm()
{
    auto* form = new QWidget(nullptr, Qt::Window);
    auto* top = new QVBoxLayout(form);

    auto* portRow = new QHBoxLayout;
    comText1_ = new QComboBox(form);
    comText1_->setObjectName(QStringLiteral("comText1"));
    comText1_->setEditable(true);
    baudbox_ = new QComboBox(form);
    baudbox_->setObjectName(QStringLiteral("baudbox"));
    baudbox_->setEditable(true);
    portRow->addWidget(new QLabel(QStringLiteral("Comm Port"), form));
    portRow->addWidget(comText1_);
    portRow->addSpacing(16);
    portRow->addWidget(new QLabel(QStringLiteral("Baudrate"), form));
    portRow->addWidget(baudbox_);
    portRow->addStretch();
    top->addLayout(portRow);

    auto* frames = new QHBoxLayout;
    const char* const titles[2] = {"Default Settings", "Current Settings"};
    const char* const zoneLabels[2] = {"Label11", "Label12"};
    const char* const baudLabels[2] = {"Label13", "Label15"};
    // i 0 builds the default frame and i 1 the current one. Each object name gets the index
    // appended, as "ipaddress0" and "ipaddress1".
    for (int i = 0; i < 2; ++i) {
        auto* frame = new QGroupBox(QString::fromLatin1(titles[i]), form);
        frame->setObjectName(i == 0 ? QStringLiteral("Frame1") : QStringLiteral("Frame2"));
        auto* g = new QGridLayout(frame);
        int row = 0;
        // Adds a caption and a line edit in the next grid row. labelOut hands the caption out, so
        // variantBoxClicked can hide it together with its box.
        auto box = [&](const char* caption, const char* name, QLabel** labelOut = nullptr,
                       const char* labelName = nullptr) {
            auto* label = new QLabel(QString::fromLatin1(caption), frame);
            if (labelName)
                label->setObjectName(QString::fromLatin1(labelName));
            if (labelOut)
                *labelOut = label;
            auto* e = new QLineEdit(frame);
            e->setObjectName(QString::fromLatin1(name) + QString::number(i));
            g->addWidget(label, row, 0);
            g->addWidget(e, row, 1);
            ++row;
            // The caret follows the text; the focus selects all of it.
            QObject::connect(e, &QLineEdit::textChanged, e,
                             [e](const QString& t) { e->setCursorPosition(int(t.size())); });
            selectAllOnFocus(e);
            return e;
        };
        ipaddress_[i] = box("IP Address", "ipaddress");
        nmask_[i] = box("Network Mask", "nmask");
        gway_[i] = box("Gateway", "gway");
        portbox_[i] = box("Port", "portbox");
        zone_[i] = box("Zone", "zone", &zoneBaudLabels_[i], zoneLabels[i]);
        // zoneBaudLabels_ holds the zone captions at 0 and 1 and the port baud captions at 2 and
        // 3.
        portbaud_[i] = box("Port Baud", "portbaud", &zoneBaudLabels_[2 + i], baudLabels[i]);
        Zoneenb_[i] = new QCheckBox(QStringLiteral("Zone Enable"), frame);
        Zoneenb_[i]->setObjectName(QStringLiteral("Zoneenb") + QString::number(i));
        g->addWidget(Zoneenb_[i], row++, 1);
        rs485enb_[i] = new QCheckBox(QStringLiteral("TCP IP Enable"), frame);
        rs485enb_[i]->setObjectName(QStringLiteral("rs485enb") + QString::number(i));
        g->addWidget(rs485enb_[i], row++, 1);
        // Only the current frame has a MAC box; it is filled only through storeText.
        if (i == 1) {
            macaddress_ = new QLineEdit(frame);
            macaddress_->setObjectName(QStringLiteral("macaddress"));
            g->addWidget(new QLabel(QStringLiteral("Mac Address"), frame), row, 0);
            g->addWidget(macaddress_, row++, 1);
        }
        g->setRowStretch(row, 1);
        frames->addWidget(frame);
    }
    top->addLayout(frames);
    for (int i = 0; i < 2; ++i)
        for (QLineEdit* e : {ipaddress_[i], nmask_[i], gway_[i]})
            limitTyping(e, kTypedIpChars);

    auto* buttons = new QHBoxLayout;
    auto button = [&](const char* caption, const char* name) {
        auto* b = new QPushButton(QString::fromLatin1(caption), form);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    rst_ = button("Reset", "rst");
    connect_ = button("Connect", "connect");
    sdat_ = button("Send Default Settings", "sdat");
    // Send stays disabled until a complete report makes the parser call enableSend.
    sdat_->setEnabled(false);
    top->addLayout(buttons);

    auto* line = new QFrame(form);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    top->addWidget(line);

    auto* variants = new QHBoxLayout;
    vbox_ = new QCheckBox(QStringLiteral("QTV Only"), form);
    vbox_->setObjectName(QStringLiteral("vbox"));
    macenb_ = new QCheckBox(QStringLiteral("QTV with Mac"), form);
    macenb_->setObjectName(QStringLiteral("macenb"));
    variants->addWidget(vbox_);
    variants->addWidget(macenb_);
    variants->addStretch();
    top->addLayout(variants);

    status_ = new QLabel(QStringLiteral("Idle"), form);
    status_->setObjectName(QStringLiteral("status"));
    status_->setToolTip(QStringLiteral("Program Status"));
    status_->setFrameShape(QFrame::Panel);
    status_->setFrameShadow(QFrame::Sunken);
    top->addWidget(status_);
    alldat_ = new QLineEdit(form);
    alldat_->setObjectName(QStringLiteral("alldat"));
    alldat_->setReadOnly(true); // it shows what came in; the splitting reads its own copy
    top->addWidget(alldat_);

    // clicked fires on user clicks and not on setChecked from code, so only the user's toggling
    // changes the variant layout.
    QObject::connect(rst_, &QPushButton::clicked, this, [this] { rst_Click(); });
    QObject::connect(connect_, &QPushButton::clicked, this, [this] { connect_Click(); });
    QObject::connect(sdat_, &QPushButton::clicked, this, [this] { sdat_Click(); });
    QObject::connect(vbox_, &QCheckBox::clicked, this, [this] { vbox_Click(); });
    QObject::connect(macenb_, &QCheckBox::clicked, this, [this] { macenb_Click(); });
    return form;
}

void Mainform::controlsReleased()
{
    // All widget pointers go back to null. The Host methods test status_, alldat_, sdat_, vbox_
    // and macenb_ for null, so parser callbacks after release do nothing.
    comText1_ = baudbox_ = nullptr;
    ipaddress_ = nmask_ = gway_ = portbox_ = zone_ = portbaud_ = {};
    Zoneenb_ = rs485enb_ = {};
    zoneBaudLabels_ = {};
    macaddress_ = alldat_ = nullptr;
    rst_ = connect_ = sdat_ = nullptr;
    vbox_ = macenb_ = nullptr;
    status_ = nullptr;
}

void Mainform::Form_Load()
{
    // The parser's read position goes back to 1 before any byte can arrive.
    parser_.restart();
    loadDefaults();
    // The Baudrate box starts at 2400. The Comm Port text comes from the database in loadDefaults,
    // which runs just before.
    baudbox_->setEditText(QStringLiteral("2400"));
    form()->setWindowTitle(caption(QelnetVersion::major, QelnetVersion::minor, QelnetVersion::revision));
}

void Mainform::loadDefaults()
{
    // The first row of "BoardData" fills the default boxes and the port.
    const auto db = openSeedDatabase(inProgramFolder(QStringLiteral("plist.mdb")));
    QList<SeedRecord> rows;
    QString error;
    // A read failure shows the error and leaves every box empty; an empty table leaves them empty
    // without a message.
    if (!db->readTable(QString::fromLatin1(kBoardDataTable), rows, &error)) {
        Dialogs::message(error, MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    if (rows.isEmpty())
        return;
    const Defaults d = defaultsFromRow(rows.front());
    ipaddress_[0]->setText(d.settings.ipAddress);
    nmask_[0]->setText(d.settings.netMask);
    gway_[0]->setText(d.settings.gateway);
    portbox_[0]->setText(d.settings.port);
    zone_[0]->setText(d.settings.zone);
    portbaud_[0]->setText(d.settings.portBaud);
    comText1_->setEditText(d.commPort);
}

void Mainform::Form_Unload()
{
    // The port is closed before the timer stops, so no further readyRead can start a run.
    closeport();
    timer_->stop();
}

// ---------------------------------------------------------------------------
// The port

bool Mainform::portOpen() const
{
    return port_->isOpen();
}

void Mainform::commError(int number, const QString& description)
{
    Dialogs::message(QStringLiteral("Comm error  %1  %2").arg(number).arg(description), MsgButtons::Ok,
                     MsgIcon::Critical);
}

void Mainform::openport()
{
    if (port_->isOpen())
        return;
    // Both a text without a number and a negative number give 0 here and end in error 8002.
    const int n = commPortNumber(comText1_->currentText());
    if (n < 1)
        return commError(8002, QStringLiteral("Invalid port number"));
    // A Baudrate such as "0" or "9600 " is refused with 380 before the port is touched.
    const auto settings = serialSettings(baudbox_->currentText());
    if (!settings)
        return commError(380, QStringLiteral("Invalid property value"));
    port_->setPortName(serialDevicePath(n));
    if (!port_->open(QIODevice::ReadWrite)) {
        // A permission error is taken as a port already in use (8005); any other open failure is
        // reported as a bad port number. clearError resets the port's error so the next attempt
        // starts fresh.
        const bool busy = port_->error() == QSerialPort::PermissionError;
        port_->clearError();
        return busy ? commError(8005, QStringLiteral("Port already open"))
                    : commError(8002, QStringLiteral("Invalid port number"));
    }
    // The rate is read back from the first comma section, e.g. 9600 from "9600,N,8,1". The rest is
    // fixed: 8 data bits, no parity, one stop bit.
    port_->setBaudRate(settings->section(QLatin1Char(','), 0, 0).toInt());
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    showStatus(QStringLiteral("Comm Port Open"));
    // Connect stays disabled while the port is open; only Reset enables it again.
    connect_->setEnabled(false);
}

void Mainform::closeport()
{
    if (port_->isOpen())
        port_->close();
}

void Mainform::MSComm1_OnComm(int event)
{
    // An empty read is dropped without touching the parser or the status.
    if (event != 2 || !port_->isOpen())
        return;
    const QByteArray got = port_->readAll();
    if (!got.isEmpty())
        DataIn(got);
}

void Mainform::DataIn(const QByteArray& indat2)
{
    parser_.dataIn(indat2);
    // During a run (its completion message is up) the next run follows it.
    if (parsing_)
        pendingRun_ = true;
    else
        timer_->start();
}

void Mainform::Timer1_Timer()
{
    if (parsing_)
        return;
    // pendingRun_ is cleared before the run, so only bytes that arrive during it schedule another
    // run.
    parsing_ = true;
    pendingRun_ = false;
    timer_->stop();
    parser_.parseLines();
    parsing_ = false;
    if (pendingRun_)
        timer_->start();
}

void Mainform::Wait(double seconds)
{
    tvx::Wait(seconds);
}

// ---------------------------------------------------------------------------
// Buttons

void Mainform::connect_Click()
{
    // The parser's position goes back to 1 first. An open port makes openport return at once, so a
    // second Connect only restarts the parser.
    parser_.restart();
    openport();
}

Settings Mainform::defaultSettings() const
{
    Settings s;
    s.ipAddress = ipaddress_[0]->text();
    s.netMask = nmask_[0]->text();
    s.gateway = gway_[0]->text();
    s.port = portbox_[0]->text();
    s.zone = zone_[0]->text();
    s.portBaud = portbaud_[0]->text();
    s.zoneEnable = Zoneenb_[0]->isChecked();
    s.tcpIpEnable = rs485enb_[0]->isChecked();
    return s;
}

void Mainform::clearCurrent()
{
    // Clears every text box of the current frame, including the MAC box, so a reply shorter than
    // the last one leaves no old values.
    for (QLineEdit* e : {ipaddress_[1], gway_[1], nmask_[1], portbox_[1], zone_[1], macaddress_, portbaud_[1]})
        e->clear();
    Zoneenb_[1]->setChecked(false);
    rs485enb_[1]->setChecked(false);
}

void Mainform::sdat_Click()
{
    if (sending_) {
        Dialogs::beep(); // one send at a time: lines of two would mix on the wire
        return;
    }
    // The check comes before startSend and clearCurrent, so refused settings leave the raw data
    // and the current frame as they were. dataout checks again because it can be called on its
    // own.
    if (const auto err = checkSettings(defaultSettings(), variantOf(qtvOnly(), qtvWithMac()))) {
        Dialogs::message(err->message(), MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // With the send flag set, the parser empties the raw data at the end of the reply instead of
    // keeping it.
    parser_.startSend();
    clearCurrent();
    if (dataout())
        showStatus(QStringLiteral("Setup Data Sent Waiting On Response"));
}

bool Mainform::dataout()
{
    if (sending_)
        return false;
    const Settings s = defaultSettings();
    const Variant v = variantOf(qtvOnly(), qtvWithMac());
    if (const auto err = checkSettings(s, v)) {
        Dialogs::message(err->message(), MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    sending_ = true;
    parser_.emptyRaw();
    for (const SendStep& step : sendPlan(s, v)) {
        // Closing the window during a pause ends the send quietly; Reset
        // during a pause ends it with the port's own complaint.
        if (!isLoaded()) {
            sending_ = false;
            return false;
        }
        if (!port_->isOpen()) {
            sending_ = false;
            commError(8012, QStringLiteral("The device is not open"));
            return false;
        }
        // A short write counts as a failure. clearError resets the port's error so a later send
        // can start.
        if (port_->write(step.line) != step.line.size()) {
            port_->clearError();
            sending_ = false;
            commError(8020, QStringLiteral("Error writing comm device"));
            return false;
        }
        // The line is pushed out before the pause instead of waiting in the buffer during it.
        port_->flush();
        showStatus(step.status);
        // Wait processes events, so reception, Reset and window close can all run in the pause.
        // The checks at the top of the loop catch the last two.
        Wait(step.waitAfter);
    }
    sending_ = false;
    showStatus(QStringLiteral("Data Sent"));
    return true;
}

void Mainform::rst_Click()
{
    // reset puts the parser back to its start and empties its raw data. The send button then stays
    // off until the next complete report.
    parser_.reset();
    closeport();
    sdat_->setEnabled(false);
    connect_->setEnabled(true);
    clearCurrent();
}

void Mainform::variantBoxClicked(bool checked)
{
    // checked hides the zone and port baud boxes and disables both check boxes in both frames;
    // unchecked reverses this. Each variant box acts only on its own state: unchecking "QTV with
    // Mac" shows the fields again even while "QTV Only" stays checked.
    for (int i = 0; i < 2; ++i) {
        zone_[i]->setVisible(!checked);
        portbaud_[i]->setVisible(!checked);
        Zoneenb_[i]->setEnabled(!checked);
        rs485enb_[i]->setEnabled(!checked);
    }
    for (QLabel* l : zoneBaudLabels_)
        l->setVisible(!checked);
}

void Mainform::vbox_Click()
{
    variantBoxClicked(vbox_->isChecked());
}

void Mainform::macenb_Click()
{
    variantBoxClicked(macenb_->isChecked());
}

// ---------------------------------------------------------------------------
// What the reply parser does to the window

bool Mainform::qtvOnly() const
{
    // With the form released this reads as unchecked, which the parser treats as the full module.
    return vbox_ && vbox_->isChecked();
}

bool Mainform::qtvWithMac() const
{
    return macenb_ && macenb_->isChecked();
}

void Mainform::storeText(Field f, const QString& text)
{
    if (!isLoaded())
        return;
    QLineEdit* box = nullptr;
    switch (f) {
    case Field::IpAddress: box = ipaddress_[1]; break;
    case Field::NetMask: box = nmask_[1]; break;
    case Field::Gateway: box = gway_[1]; break;
    case Field::Port: box = portbox_[1]; break;
    case Field::Zone: box = zone_[1]; break;
    case Field::MacAddress: box = macaddress_; break;
    case Field::PortBaud: box = portbaud_[1]; break;
    // ZoneEnable and TcpIpEnable have no text box and are ignored here; they go through
    // storeCheck.
    default: return;
    }
    box->setText(text);
}

void Mainform::storeCheck(Field f, bool checked)
{
    if (!isLoaded())
        return;
    // Only the current frame's check boxes are set; the default ones stay as the user left them.
    if (f == Field::ZoneEnable)
        Zoneenb_[1]->setChecked(checked);
    else if (f == Field::TcpIpEnable)
        rs485enb_[1]->setChecked(checked);
}

void Mainform::showStatus(const QString& text)
{
    if (status_)
        status_->setText(text);
}

void Mainform::rawChanged()
{
    // The box shows the parser's whole raw text, including parts it has already split.
    if (alldat_)
        alldat_->setText(parser_.raw());
}

void Mainform::enableSend()
{
    if (sdat_)
        sdat_->setEnabled(true);
}

void Mainform::showMessage(const QString& text)
{
    // The parser uses this for its "Data Sent And … Transfer Complete" notice.
    Dialogs::message(text, MsgButtons::Ok, MsgIcon::Information);
}

} // namespace tvx::expander
