/*
 * Keypad Emulator window. The two editable boxes' change handlers clamp what is typed and keep it
 * in members, splitting the code into a high part and a low part. The Send press then has kpload
 * build a command-59 frame from those parts and the time, and exchange it through form6. The
 * controls live in a Ui struct that createForm builds and controlsReleased frees, and each
 * accessor calls load() first so they exist.
 */
#include "connection/keyemul.h"

#include "common/command.h"
#include "common/numtext.h"
#include "connection/timedate.h"
#include "link/form6.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace tvx {

namespace {
// The rounded numeric value of a text, kept within a 16-bit integer.
std::int16_t value16(const QString& text)
{
    // Clamping before the cast keeps the conversion in range, so 40000 goes out as 32767 and not
    // as a wrapped value.
    return static_cast<std::int16_t>(std::clamp(roundEven(numval(text)), -32768.0, 32767.0));
}
} // namespace

struct Keyemul::Ui {
    QComboBox* kpcode = nullptr;
    QComboBox* kptime = nullptr;
    QPushButton* kpsnd = nullptr;
};

Keyemul::Keyemul() : Window(QString::fromLatin1(kName)) {}
Keyemul::~Keyemul()
{
    delete ui_;
}

QWidget* Keyemul::createForm()
{
    auto* d = new QDialog;
    d->setWindowTitle(QStringLiteral("Keypad Emulator"));
    delete ui_;
    ui_ = new Ui;
    // Editable boxes with no insert policy and no completer keep typed text as text, so the
    // drop-down list never grows.
    auto typed = [](const char* name) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);
        return c;
    };
    ui_->kpcode = typed("kpcode");
    ui_->kptime = typed("kptime");
    ui_->kpsnd = new QPushButton(QStringLiteral("&Send"));
    ui_->kpsnd->setObjectName(QStringLiteral("kpsnd"));
    auto* g = new QGridLayout(d);
    g->addWidget(new QLabel(QStringLiteral("Enter Access Code")), 0, 0);
    g->addWidget(ui_->kpcode, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Enter Time")), 1, 0);
    g->addWidget(ui_->kptime, 1, 1);
    g->addWidget(ui_->kpsnd, 2, 1);
    connect(ui_->kpcode, &QComboBox::editTextChanged, this, [this] { kpcodeChanged(); });
    connect(ui_->kptime, &QComboBox::editTextChanged, this, [this] { kptimeChanged(); });
    command::connectPress(ui_->kpsnd, this, [this] { kpsnd_Click(); });
    return d;
}

void Keyemul::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

QComboBox* Keyemul::kpcode()
{
    load();
    return ui_->kpcode;
}
QComboBox* Keyemul::kptime()
{
    load();
    return ui_->kptime;
}
QPushButton* Keyemul::kpsnd()
{
    load();
    return ui_->kpsnd;
}

void Keyemul::kpcodeChanged()
{
    // With the controls released there is nothing to read, and the stored parts keep their last
    // values.
    if (!ui_)
        return;
    // Keypad codes have at most four digits.
    if (numval(ui_->kpcode->currentText()) > 9999) {
        ui_->kpcode->setEditText(QStringLiteral("9999"));
        return; // the change handler has run again for "9999"
    }
    temp = ui_->kpcode->currentText();
    code_ = value16(temp);
    // Whole-number division truncates towards zero.
    const int hi = code_ / 256;
    high_ = QString::number(hi);
    low_ = QString::number(code_ - 256 * hi);
}

void Keyemul::kptimeChanged()
{
    if (!ui_)
        return;
    // A value over 8 is stored first, but setEditText runs this handler again, so time_ ends as
    // "8".
    time_ = ui_->kptime->currentText();
    if (numval(time_) > 8)
        ui_->kptime->setEditText(QStringLiteral("8"));
}

void Keyemul::kpload()
{
    if (errorFlag_ != 0)
        return;
    Timedate& t = timedate();
    t.header(txd_, 59, 3, 2);
    // A negative part goes out as its low 8 bits.
    txd_[5] = value16(high_);
    txd_[6] = value16(low_);
    txd_[7] = value16(time_);
    // The public kptemp1 receives the high part exactly as it was placed in the frame.
    kptemp1 = txd_[5];
    t.ldtxd(txd_);
    Form6& f6 = form6();
    f6.sendit(txd_);
    f6.receive(rxd_);
}

} // namespace tvx
