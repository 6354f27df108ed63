#include "connection/globalcomm.h"

#include "app/closewait.h"
#include "app/datasetpattern.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/unattended.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "link/frameheader.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace tvx {

namespace {
// Global communication needs firmware 17 or later.
constexpr double kFirstFirmware = 17;
const QString kUpgrade = QStringLiteral("Upgrade Firmware ");

struct Feature {
    Globalcomm::Bit bit;
    const char* name;
    const char* caption;
    bool shown;
};
// Bits 2, 4, 8 and 16 have boxes that stay hidden: they travel unchanged.
constexpr Feature kFeatures[] = {
    {Globalcomm::Oat, "oatenb", "Enable Global OAT", true},
    {Globalcomm::Kw, "kwenb", "Enable Global KW", false},
    {Globalcomm::Alarm, "alarmenb", "Enable Global Alarms", false},
    {Globalcomm::Overrides, "enbgo", "Enable Global Overrides", false},
    {Globalcomm::Vav, "vavenb", "Vav Time Schedules", false},
    {Globalcomm::Time, "gtimeenb", "Enable Global Time", true},
};

int featureIndex(Globalcomm::Bit bit)
{
    for (int i = 0; i < 6; ++i)
        if (kFeatures[i].bit == bit)
            return i;
    return 0;
}

// The decimal form of a value held as text.
QString decimal(const QString& text)
{
    return numstr(roundEven(numval(text)));
}
} // namespace

struct Globalcomm::Ui {
    QGroupBox* frame = nullptr;
    QCheckBox* genb = nullptr;
    QCheckBox* features[6] = {};
    QLineEdit* bcount = nullptr;
    QLineEdit* zoneaddress = nullptr;
    QLabel* zoneLabel = nullptr;
    QPushButton* saveall = nullptr;
    QPushButton* gdone = nullptr;
    QListWidget* gslist = nullptr;
};

Globalcomm::Globalcomm() : DataSetWindow(QString::fromLatin1(kName))
{
    addRoutine(QStringLiteral("gsdisplay"), [this] { gsdisplay(); });
    addRoutine(QStringLiteral("gsdbload"), [this] { gsdbload(); });
    addRoutine(QStringLiteral("gsdbopen"), [this] { gsdbopen(); });
    addRoutine(QStringLiteral("gsreceive"), [this] { gsreceive(); });
    addRoutine(QStringLiteral("gsload"), [this] { gsload(); });
    for (int i = 1; i <= 3; ++i)
        gsdata[i] = QStringLiteral("0");
}

Globalcomm::~Globalcomm()
{
    delete ui_;
}

QWidget* Globalcomm::createForm()
{
    auto* d = new QDialog;
    d->setWindowTitle(QStringLiteral("Global I/0 Setup"));
    delete ui_;
    ui_ = new Ui;
    Ui& u = *ui_;

    u.frame = new QGroupBox(QStringLiteral("Global Communications Setup"));
    u.frame->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(u.frame);
    u.genb = new QCheckBox(QStringLiteral("Enable Global Communications"));
    u.genb->setObjectName(QStringLiteral("genb"));
    g->addWidget(u.genb, 0, 0, 1, 2);
    int row = 1;
    for (int i = 0; i < 6; ++i) {
        auto* b = new QCheckBox(QString::fromLatin1(kFeatures[i].caption));
        b->setObjectName(QString::fromLatin1(kFeatures[i].name));
        u.features[i] = b;
        g->addWidget(b, row++, 0, 1, 2);
        b->setVisible(kFeatures[i].shown);
    }
    g->addWidget(new QLabel(QStringLiteral("Board Count")), row, 0);
    u.bcount = new QLineEdit;
    u.bcount->setObjectName(QStringLiteral("bcount"));
    g->addWidget(u.bcount, row++, 1);
    u.zoneLabel = new QLabel(QStringLiteral("Zone Address"));
    g->addWidget(u.zoneLabel, row, 0);
    u.zoneaddress = new QLineEdit;
    u.zoneaddress->setObjectName(QStringLiteral("zoneaddress"));
    g->addWidget(u.zoneaddress, row++, 1);
    u.zoneLabel->setVisible(false);
    u.zoneaddress->setVisible(false);

    u.saveall = new QPushButton(QStringLiteral("&Send Data To Controller"));
    u.saveall->setObjectName(QStringLiteral("saveall"));
    u.saveall->setToolTip(QStringLiteral("Save Data To The Board File"));
    u.saveall->setAutoDefault(false);
    u.gdone = new QPushButton(QStringLiteral("&Exit"));
    u.gdone->setObjectName(QStringLiteral("gdone"));
    u.gdone->setAutoDefault(false);
    u.gslist = makeHiddenList(d, QStringLiteral("gslist"));

    auto* outer = new QVBoxLayout(d);
    outer->addWidget(u.frame);
    auto* brow = new QHBoxLayout;
    brow->addWidget(u.saveall);
    brow->addWidget(u.gdone);
    outer->addLayout(brow);

    // A change of a box's value, by the user or by gsdisplay, stores it back.
    connect(u.genb, &QCheckBox::toggled, this,
            [this](bool on) { gsdata[1] = on ? QStringLiteral("1") : QStringLiteral("0"); });
    for (int i = 0; i < 6; ++i) {
        const Bit bit = kFeatures[i].bit;
        connect(u.features[i], &QCheckBox::toggled, this, [this, bit] { featureClicked(bit); });
    }
    connect(u.bcount, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (ui_)
            ui_->bcount->setCursorPosition(int(t.size()));
        // The board count travels as one byte.
        const double v = std::clamp(roundEven(numval(t)), 0.0, 255.0);
        gsdata[3] = numstr(v);
    });
    connect(u.saveall, &QPushButton::clicked, this, [this] { saveall_Click(); });
    connect(u.gdone, &QPushButton::clicked, this, [this] { gdone_Click(); });
    return d;
}

void Globalcomm::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

QAbstractButton* Globalcomm::exitButton()
{
    load();
    return ui_->gdone;
}
QCheckBox* Globalcomm::box(Bit bit)
{
    load();
    return ui_->features[featureIndex(bit)];
}
QCheckBox* Globalcomm::genb()
{
    load();
    return ui_->genb;
}
QLineEdit* Globalcomm::bcount()
{
    load();
    return ui_->bcount;
}
QLineEdit* Globalcomm::zoneaddress()
{
    load();
    return ui_->zoneaddress;
}
QPushButton* Globalcomm::saveall()
{
    load();
    return ui_->saveall;
}
QGroupBox* Globalcomm::frame()
{
    load();
    return ui_->frame;
}

void Globalcomm::Form_Load()
{
    ui_->saveall->setText(QStringLiteral("Edit"));
    gseditflg_ = false;
    gsdisplay();
    ui_->frame->setEnabled(false);
}

bool Globalcomm::Form_QueryUnload(UnloadMode)
{
    // The send of the press still goes out (send-all sends the loaded
    // windows): the window goes out of view and closes once it is done.
    if (sending_) {
        closedWhileSending_ = true;
        hide();
        return false;
    }
    Form1& f = form1();
    ++moves_;
    // A periodic refresh is reading this window: the close waits for its
    // exchange to end.
    const bool refuse = closeWaitsForTheRead(*this);
    gsdisplay();
    tvx::doEvents();
    gsdbload();
    f.udstop = true;
    return !refuse;
}

void Globalcomm::gdone_Click()
{
    unload(UnloadMode::Code);
}

int Globalcomm::value(int element) const
{
    return lowByte(static_cast<long long>(roundEven(numval(gsdata[element]))));
}

void Globalcomm::featureClicked(Bit bit)
{
    if (!ui_)
        return;
    const long long v = static_cast<long long>(roundEven(numval(gsdata[2])));
    const long long out = ui_->features[featureIndex(bit)]->isChecked() ? (v | bit) : (v & (255 - bit));
    gsdata[2] = QString::number(out);
}

void Globalcomm::gsdisplay()
{
    load();
    Ui& u = *ui_;
    u.genb->setChecked(numval(gsdata[1]) == 1);
    for (int i = 0; i < 6; ++i) {
        const int bit = kFeatures[i].bit;
        const long long v = static_cast<long long>(roundEven(numval(gsdata[2])));
        // The box of a bit runs its handler only when its value changes.
        if (ui_)
            ui_->features[i]->setChecked((v & bit) == bit);
    }
    if (ui_)
        ui_->bcount->setText(decimal(gsdata[3]));
}

void Globalcomm::gsdbload()
{
    load();
    fillList(ui_->gslist, {decimal(gsdata[1]), decimal(gsdata[2]), decimal(gsdata[3])});
    form6().zonedata = static_cast<std::uint8_t>(
        lowByte(static_cast<long long>(roundEven(numval(ui_->zoneaddress->text())))));
}

void Globalcomm::gsdbopen()
{
    load();
    for (int i = 1; i <= 3; ++i)
        gsdata[i] = listItem(ui_->gslist, i - 1);
    ui_->zoneaddress->setText(QString::number(form6().zonedata));
    // The board file's records are no board's answer. Whether a save of the
    // set wrote them is told now: the press stores the set before it sends.
    gsBoard_.clear();
    for (int i = 1; i <= 3; ++i)
        gsFilled_[i] = gsdata[i].isNull() ? QStringLiteral("") : gsdata[i];
    const jobstore::Member* m = jobstore::memberForWindow(QString::fromLatin1(kName));
    gsSaved_ = m && jobstore::setSaved(*m, form1().dbdata, form1().versionValue());
}

void Globalcomm::gsreceive()
{
    Form1& f = form1();
    f.version_chk();
    if (f.versionValue() < kFirstFirmware) {
        f.setCombox(kUpgrade);
        return;
    }
    // The user's values are in the window (Edit pressed, a Send under way):
    // the board is not asked, and a reply that lands once the user has moved
    // on is not taken.
    const auto overtaken = [this, moves = moves_] { return moves != moves_ || gseditflg_ || sending_; };
    if (overtaken())
        return;
    Timedate& t = timedate();
    t.header(txd_, 81, 0, 9);
    Form6& f6 = form6();
    f6.sendit(txd_);
    f6.receive(rxd_);
    if (f6.failed() || overtaken())
        return;
    gsdata[1] = QString::number(rxd_[5]);
    gsdata[2] = QString::number(rxd_[6]);
    gsdata[3] = QString::number(rxd_[7]);
    gsBoard_ = DataSetPattern::boardNow();
    for (int i = 1; i <= 3; ++i)
        gsFilled_[i] = gsdata[i];
    gsdisplay();
}

bool Globalcomm::readFirst()
{
    Form1& f = form1();
    const QString board = DataSetPattern::boardNow();
    if (f.online != 1 || Unattended::active() || gsBoard_ == board)
        return true;
    // Records a save of the set wrote go as the board file holds them.
    if (gsSaved_)
        return true;
    if (!declined_.isEmpty())
        return false;
    // The changes since the board file or a read filled the values: the
    // enable and count whole, the feature byte bit by bit.
    auto typed = [this](int i) { return gsFilled_[i].isNull() || numval(gsdata[i]) != numval(gsFilled_[i]); };
    const int typedBits =
        gsFilled_[2].isNull() ? 255 : (value(2) ^ lowByte(static_cast<long long>(roundEven(numval(gsFilled_[2])))));
    if (typed(1) && typedBits == 255 && typed(3))
        return true;
    Timedate& t = timedate();
    Form6& f6 = form6();
    for (int tries = 0; tries <= f.globals.tryagain && f.online == 1; ++tries) {
        t.header(txd_, 81, 0, 9);
        f6.sendit(txd_);
        f6.receive(rxd_);
        if (f6.failed())
            continue;
        if (!typed(1))
            gsdata[1] = QString::number(rxd_[5]);
        gsdata[2] = QString::number((rxd_[6] & ~typedBits & 255) | (value(2) & typedBits));
        if (!typed(3))
            gsdata[3] = QString::number(rxd_[7]);
        gsBoard_ = board;
        if (ui_)
            gsdisplay();
        // Stored with the board's values, as the press stores.
        if (ui_) {
            gsdbload();
            f.saveglobalcomm();
            f.dbsave();
        }
        return true;
    }
    QStringList names;
    std::vector<command::UnreadValue> values;
    auto unread = [&](int i, const QString& name) {
        names << name;
        values.push_back({name, command::unreadFromText(gsdata[i])});
    };
    if (!typed(1))
        unread(1, QStringLiteral("Global Communication Enable"));
    if (typedBits != 255)
        unread(2, QStringLiteral("Global Features"));
    if (!typed(3))
        unread(3, QStringLiteral("Board Count"));
    const int address = frameHeader().address;
    if (command::askWriteUnread(QStringLiteral("Global I/0 Setup"), address, values)) {
        gsBoard_ = board;
        return true;
    }
    declined_ = command::unreadText(QStringLiteral("Global I/0 Setup"), address, names,
                                    QStringLiteral("Send To Controller"));
    f.sendRefused(declined_);
    return false;
}

void Globalcomm::gsload()
{
    Form1& f = form1();
    // Nothing goes that this board did not answer nor the user typed,
    // unless the user said so.
    if (f.versionValue() >= kFirstFirmware && !readFirst()) {
        DataSetPattern::markFailed();
        return;
    }
    Timedate& t = timedate();
    t.header(txd_, 80, 3, 1);
    for (int i = 1; i <= 3; ++i)
        txd_[4 + i] = static_cast<std::int16_t>(value(i));
    if (f.versionValue() >= kFirstFirmware) {
        Form6& f6 = form6();
        f6.sendit(txd_);
        f6.receive(rxd_);
    } else {
        f.setCombox(kUpgrade);
    }
}

void Globalcomm::saveall_Click()
{
    load();
    Form1& f = form1();
    ++moves_;
    if (!gseditflg_) {
        ui_->saveall->setText(QStringLiteral("Send To Controller"));
        // Below firmware 17 nothing can be changed.
        ui_->frame->setEnabled(f.versionValue() >= kFirstFirmware);
        f.udstop = false;
        gseditflg_ = true;
        return;
    }
    gsdisplay();
    gsdbload();
    f.saveglobalcomm();
    // A board file that cannot be written (its message shown) does not stop
    // the board from being set: the values stay in the record array for
    // the next save.
    f.dbsave();
    if (f.online != 1) {
        leaveEditMode();
        return;
    }
    // Send-all sends every loaded data-set window, this one through gsload,
    // with the job's tries, and tells the outcome: at once, or once the line
    // is free. Until then the window shows its sending state and a close
    // only hides it.
    sending_ = true;
    closedWhileSending_ = false;
    if (ui_) {
        ui_->saveall->setEnabled(false);
        ui_->frame->setEnabled(false);
    }
    f.sendAtPress({}, [this] {
        sending_ = false;
        if (!ui_)
            return;
        ui_->saveall->setEnabled(true);
        leaveEditMode();
        if (closedWhileSending_) {
            closedWhileSending_ = false;
            if (!isVisible())
                unload(UnloadMode::Code);
        }
    });
}

void Globalcomm::leaveEditMode()
{
    if (ui_) {
        ui_->saveall->setText(QStringLiteral("Edit"));
        ui_->frame->setEnabled(false);
    }
    gseditflg_ = false;
}

} // namespace tvx
