/*
 * A debug window that reads or writes controller RAM through the link and sends an override setup
 * frame. createForm builds the controls into a Ui struct, and every accessor and handler calls
 * load() first so that the struct exists. godata_Click chooses debugload or debugreceive by the
 * checked radio button. Each of those first checks the typed fields with entry(), then builds a
 * frame in txd_ with timedate().header and exchanges it through form6().sendit and receive.
 * Form_Load clears form1().udstop and Form_QueryUnload sets it again.
 */
#include "connection/debugform.h"

#include "app/form1.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/numtext.h"
#include "connection/timedate.h"
#include "link/form6.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace tvx {

namespace {
// These texts are shown by entry() when a field fails its range check, and each one states the
// same range that its caller passes.
const QString kBadAddress = QStringLiteral("Ram Address must be a whole number from 0 to 65535");
const QString kBadByte = QStringLiteral("Data must be a whole number from 0 to 255");
const QString kBadLength = QStringLiteral("Data Packet Length must be a whole number from 1 to 100");
} // namespace

// Text1[0] is always the RAM address. Text1[1] is a data byte in send mode or a packet length in
// receive mode, and Label2 follows that mode.
struct Debugform::Ui {
    QLineEdit* Text1[2] = {};
    QLabel* Label2 = nullptr; // the label of Text1(1)
    QPushButton* INCDEC[2] = {};
    QRadioButton* getdata = nullptr;
    QRadioButton* setdata = nullptr;
    QPushButton* godata = nullptr;
    QPlainTextEdit* rxd = nullptr;
    QLineEdit* ovrvalue = nullptr;
    QLineEdit* ovrnight = nullptr;
    QPushButton* ovrsetup = nullptr;
    QPushButton* Command1 = nullptr;
};

Debugform::Debugform() : Window(QString::fromLatin1(kName)) {}
Debugform::~Debugform()
{
    delete ui_;
}

// Opening is refused only when passwords are enabled and the user's level is not 4. If passwords
// are off, any level may open the window.
bool Debugform::mayOpen()
{
    const Form1& f = form1();
    if (f.passwordenb == 1 && f.pwlevel != 4) {
        Dialogs::message(QString::fromLatin1(kLevelMessage));
        return false;
    }
    return true;
}

QWidget* Debugform::createForm()
{
    auto* d = new QDialog;
    d->setWindowTitle(QStringLiteral("Debug"));
    // Any Ui left from an earlier build is freed before the new one takes its place.
    // controlsReleased nulls ui_, so after that this delete does nothing.
    delete ui_;
    ui_ = new Ui;
    Ui& u = *ui_;
    for (int i = 0; i < 2; ++i) {
        u.Text1[i] = new QLineEdit(QStringLiteral(" "));
        u.Text1[i]->setObjectName(QStringLiteral("Text1"));
        u.Text1[i]->setProperty("index", i);
        u.INCDEC[i] = new QPushButton(i == 0 ? QStringLiteral("INC") : QStringLiteral("DEC"));
        u.INCDEC[i]->setObjectName(QStringLiteral("INCDEC"));
        u.INCDEC[i]->setProperty("index", i);
        u.INCDEC[i]->setAutoDefault(false);
        // The lambda captures i, so one handler serves both buttons: index 0 is INC and index 1 is
        // DEC.
        connect(u.INCDEC[i], &QPushButton::clicked, this, [this, i] { INCDEC_Click(i); });
    }
    u.Label2 = new QLabel;
    u.getdata = new QRadioButton(QStringLiteral("Receive Data"));
    u.getdata->setObjectName(QStringLiteral("getdata"));
    u.setdata = new QRadioButton(QStringLiteral("Send Data"));
    u.setdata->setObjectName(QStringLiteral("setdata"));
    u.godata = new QPushButton(QStringLiteral("Get Data From Controller"));
    u.godata->setObjectName(QStringLiteral("godata"));
    u.godata->setAutoDefault(false);
    u.rxd = new QPlainTextEdit;
    u.rxd->setObjectName(QStringLiteral("rxd"));
    u.ovrvalue = new QLineEdit(QStringLiteral("2"));
    u.ovrvalue->setObjectName(QStringLiteral("ovrvalue"));
    u.ovrvalue->setToolTip(QStringLiteral("HVAC Override Value"));
    u.ovrnight = new QLineEdit(QStringLiteral("12"));
    u.ovrnight->setObjectName(QStringLiteral("ovrnight"));
    u.ovrnight->setToolTip(QStringLiteral("Over Night Override Value"));
    u.ovrsetup = new QPushButton(QStringLiteral("Send Override Setup"));
    u.ovrsetup->setObjectName(QStringLiteral("ovrsetup"));
    u.ovrsetup->setAutoDefault(false);
    u.Command1 = new QPushButton(QStringLiteral("&Exit"));
    u.Command1->setObjectName(QStringLiteral("Command1"));
    u.Command1->setAutoDefault(false);

    auto* g = new QGridLayout;
    g->addWidget(new QLabel(QStringLiteral("Ram Address in Decimal")), 0, 0);
    g->addWidget(u.Text1[0], 0, 1);
    g->addWidget(u.INCDEC[0], 0, 2);
    g->addWidget(u.INCDEC[1], 0, 3);
    g->addWidget(u.Label2, 1, 0);
    g->addWidget(u.Text1[1], 1, 1);
    auto* modes = new QHBoxLayout;
    modes->addWidget(u.getdata);
    modes->addWidget(u.setdata);
    modes->addWidget(u.godata);
    auto* ovr = new QHBoxLayout;
    ovr->addWidget(u.ovrvalue);
    ovr->addWidget(u.ovrnight);
    ovr->addWidget(u.ovrsetup);
    auto* v = new QVBoxLayout(d);
    v->addLayout(g);
    v->addLayout(modes);
    v->addWidget(new QLabel(QStringLiteral("Data Received in Decimal")));
    v->addWidget(u.rxd);
    v->addLayout(ovr);
    v->addWidget(u.Command1);

    connect(u.getdata, &QRadioButton::clicked, this, [this] { getdata_Click(); });
    connect(u.setdata, &QRadioButton::clicked, this, [this] { setdata_Click(); });
    command::connectPress(u.godata, this, [this] { godata_Click(); });
    command::connectPress(u.ovrsetup, this, [this] { ovrsetup_Click(); });
    connect(u.Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    return d;
}

void Debugform::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

// Any index other than 0 maps to element 1, so a bad index can never read past the two-element
// array.
QLineEdit* Debugform::Text1(int index)
{
    load();
    return ui_->Text1[index == 0 ? 0 : 1];
}
QPushButton* Debugform::INCDEC(int index)
{
    load();
    return ui_->INCDEC[index == 0 ? 0 : 1];
}
QRadioButton* Debugform::getdata()
{
    load();
    return ui_->getdata;
}
QRadioButton* Debugform::setdata()
{
    load();
    return ui_->setdata;
}
QPushButton* Debugform::godata()
{
    load();
    return ui_->godata;
}
QPlainTextEdit* Debugform::rxd()
{
    load();
    return ui_->rxd;
}
QLineEdit* Debugform::ovrvalue()
{
    load();
    return ui_->ovrvalue;
}
QLineEdit* Debugform::ovrnight()
{
    load();
    return ui_->ovrnight;
}
QLabel* Debugform::lengthLabel()
{
    load();
    return ui_->Label2;
}

void Debugform::Form_Load()
{
    // The periodic refresh pauses while the window is open.
    form1().udstop = false;
    ui_->getdata->setChecked(true);
    getdata_Click();
}

bool Debugform::Form_QueryUnload(UnloadMode)
{
    // Returning true always lets the window close.
    form1().udstop = true;
    return true;
}

void Debugform::Command1_Click()
{
    unload(UnloadMode::Code);
}

// This can run after the controls are released, so it returns early when ui_ is null. The captions
// follow the checked radio button, not the button that was last clicked.
void Debugform::modeCaptions()
{
    if (!ui_)
        return;
    const bool read = ui_->getdata->isChecked();
    ui_->Label2->setText(read ? QStringLiteral("Data Packet Length 100 max")
                              : QStringLiteral("Enter Data (1 byte decimal)"));
    ui_->godata->setText(read ? QStringLiteral("Get Data From Controller")
                              : QStringLiteral("Send Data to Controller"));
}

void Debugform::getdata_Click()
{
    load();
    ui_->getdata->setChecked(true);
    modeCaptions();
}

void Debugform::setdata_Click()
{
    load();
    ui_->setdata->setChecked(true);
    modeCaptions();
}

// The text is parsed with numval and accepted only if it is whole and inside lo..hi. For example,
// "12.5" and "300" both fail a 0..255 byte check. On failure the message is shown and *v is left
// unchanged.
bool Debugform::entry(int index, int lo, int hi, const QString& message, int* v)
{
    const double x = numval(ui_->Text1[index]->text());
    // Every frame byte is one byte wide: an entry out of range would reach
    // another address or value than the one typed.
    if (x != std::floor(x) || x < lo || x > hi) {
        Dialogs::message(message, MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    *v = static_cast<int>(x);
    return true;
}

bool Debugform::address(int* a)
{
    return entry(0, 0, 65535, kBadAddress, a);
}

void Debugform::godata_Click()
{
    load();
    // An earlier abort request must not cut this exchange short.
    form6().flush = 0;
    if (ui_->setdata->isChecked())
        debugload();
    else
        debugreceive();
}

void Debugform::debugload()
{
    load();
    int a = 0, n = 0;
    if (!address(&a) || !entry(1, 0, 255, kBadByte, &n))
        return;
    Timedate& t = timedate();
    t.header(txd_, 60, 4, 1);
    // Byte 5 is fixed at 4. The address is split into high and low bytes, so a=1000 gives
    // txd_[6]=3 and txd_[7]=232, and the value follows in byte 8.
    txd_[5] = 4;
    txd_[6] = static_cast<std::int16_t>(a / 256);
    txd_[7] = static_cast<std::int16_t>(a % 256);
    txd_[8] = static_cast<std::int16_t>(n);
    Form6& f6 = form6();
    f6.sendit(txd_);
    f6.receive(rxd_);
}

void Debugform::debugreceive()
{
    load();
    int a = 0, n = 0;
    if (!address(&a) || !entry(1, 1, 100, kBadLength, &n))
        return;
    Timedate& t = timedate();
    // The last header argument grows with the requested length: a 10-byte read passes 16. The
    // address goes in bytes 5 and 6 and the length in byte 7, so a=300 gives 1, 44.
    t.header(txd_, 57, 3, n + 6);
    txd_[5] = static_cast<std::int16_t>(a / 256);
    txd_[6] = static_cast<std::int16_t>(a % 256);
    txd_[7] = static_cast<std::int16_t>(n);
    Form6& f6 = form6();
    f6.sendit(txd_);
    f6.receive(rxd_);
    // If the controls were released by the time the reply arrives, there is nowhere to show it, so
    // nothing is written.
    if (!ui_)
        return;
    // The whole reply frame, header and trailer included, whether or not
    // the exchange succeeded.
    QString text;
    // Elements 1 through reccount are listed, but never past the end of rxd_, and each is followed
    // by '*', as in "57*3*".
    for (int i = 1; i <= t.reccount && i < static_cast<int>(rxd_.size()); ++i)
        text += QString::number(rxd_[i]) + QLatin1Char('*');
    ui_->rxd->setPlainText(text);
}

// INC adds 1 with no upper limit, while DEC does nothing at 0 or below. A value pushed above 65535
// is caught later by address(), not here.
void Debugform::INCDEC_Click(int index)
{
    load();
    const double a = numval(ui_->Text1[0]->text());
    if (index == 0)
        ui_->Text1[0]->setText(numstr(a + 1));
    else if (a > 0)
        ui_->Text1[0]->setText(numstr(a - 1));
}

// Bytes 5 through 37 are cleared first, so that no byte from an earlier frame is sent. The
// nine-value pattern then fills bytes 5 to 13, with the HVAC value in bytes 6, 8 and 10, and the
// overnight value goes in byte 31. Both values are rounded with roundEven and passed through
// lowByte before they are stored.
void Debugform::ovrsetupload()
{
    load();
    Timedate& t = timedate();
    t.header(txd_, 90, 33, 1);
    const int v = lowByte(static_cast<long long>(roundEven(numval(ui_->ovrvalue->text()))));
    const int m = lowByte(static_cast<long long>(roundEven(numval(ui_->ovrnight->text()))));
    for (int i = 5; i <= 4 + 33; ++i)
        txd_[i] = 0;
    const int data[9] = {1, v, 31, v, 31, v, 31, 0, 255};
    for (int i = 0; i < 9; ++i)
        txd_[5 + i] = static_cast<std::int16_t>(data[i]);
    txd_[4 + 27] = static_cast<std::int16_t>(m);
    Form6& f6 = form6();
    f6.sendit(txd_);
    f6.receive(rxd_);
}

} // namespace tvx
