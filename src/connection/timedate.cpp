#include "connection/timedate.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/scaling.h"
#include "app/stepwindow.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/format.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "link/form6.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
// The rounded numeric value of a box, halves to even.
long long boxValue(const QString& text)
{
    const double v = roundEven(numval(text));
    if (v > 1e9)
        return 1000000000LL;
    if (v < -1e9)
        return -1000000000LL;
    return static_cast<long long>(v);
}

struct Range {
    int lo, hi;
    const char* name;
};
// tdText2 .. tdText7: hour, minute, month, day, year, day of week.
constexpr Range kRanges[6] = {{0, 23, "Hour"}, {0, 59, "Minute"}, {1, 12, "Month"},
                              {1, 31, "Day"},  {0, 99, "Year"},   {0, 6, "Day of Week"}};
} // namespace

struct Timedate::Ui {
    QGroupBox* Frame2 = nullptr;
    QLineEdit* text[6] = {}; // tdText2 .. tdText7
    QLineEdit* tdtext8 = nullptr;
    QCheckBox* dstbox = nullptr;
    QComboBox* country = nullptr;
    QPushButton* Command2 = nullptr;
    QPushButton* Computime = nullptr;
    QPushButton* saveall = nullptr;
    QPushButton* syncclk = nullptr;
    QPushButton* tddone = nullptr;
};

Timedate::Timedate() : Window(QString::fromLatin1(kName)) {}
Timedate::~Timedate()
{
    delete ui_;
}

QWidget* Timedate::createForm()
{
    auto* d = new QDialog;
    d->setWindowTitle(QStringLiteral("Time / Date"));
    delete ui_;
    ui_ = new Ui;
    auto* outer = new QVBoxLayout(d);

    ui_->Frame2 = new QGroupBox(QStringLiteral("Time and Date"));
    ui_->Frame2->setObjectName(QStringLiteral("Frame2"));
    auto* g = new QGridLayout(ui_->Frame2);
    auto mk = [&](int i, const char* name) {
        auto* e = new QLineEdit;
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(4);
        e->setFixedWidth(40);
        ui_->text[i] = e;
        connect(e, &QLineEdit::textChanged, this, [this, i] { boxChanged(i + 2); });
        return e;
    };
    g->addWidget(new QLabel(QStringLiteral("Time")), 0, 0);
    g->addWidget(mk(0, "tdText2"), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("hr")), 0, 2);
    g->addWidget(mk(1, "tdText3"), 0, 3);
    g->addWidget(new QLabel(QStringLiteral(" min")), 0, 4);
    g->addWidget(new QLabel(QStringLiteral("Date")), 1, 0);
    g->addWidget(mk(2, "tdText4"), 1, 1);
    g->addWidget(new QLabel(QStringLiteral("mm")), 1, 2);
    g->addWidget(mk(3, "tdText5"), 1, 3);
    g->addWidget(new QLabel(QStringLiteral("dd")), 1, 4);
    g->addWidget(mk(4, "tdText6"), 1, 5);
    g->addWidget(new QLabel(QStringLiteral("yr")), 1, 6);
    g->addWidget(new QLabel(QStringLiteral("Day of Week")), 2, 0);
    g->addWidget(mk(5, "tdText7"), 2, 1);
    auto* legend = new QHBoxLayout;
    for (const char* s :
         {"Sun =  0", "  Mon =  1", "     Tue =  2", "  Wed = 3", "  Thur = 4", "Fri =    5", "Sat =  6"})
        legend->addWidget(new QLabel(QString::fromLatin1(s)));
    g->addLayout(legend, 3, 0, 1, 7);
    ui_->dstbox = new QCheckBox(QStringLiteral("DST Enable"));
    ui_->dstbox->setObjectName(QStringLiteral("dstbox"));
    g->addWidget(ui_->dstbox, 4, 0, 1, 2);
    ui_->country = new QComboBox;
    ui_->country->setObjectName(QStringLiteral("country"));
    ui_->country->addItems({QStringLiteral("USA"), QStringLiteral("Australia"), QStringLiteral("Europe")});
    ui_->country->setCurrentIndex(-1);
    g->addWidget(ui_->country, 4, 3, 1, 3);
    connect(ui_->dstbox, &QCheckBox::toggled, this, [this] { flagKnown_ = true; });
    connect(ui_->country, &QComboBox::currentIndexChanged, this, [this](int i) { countryKnown_ = i >= 0; });
    outer->addWidget(ui_->Frame2);

    auto* vrow = new QHBoxLayout;
    vrow->addWidget(new QLabel(QStringLiteral("Version#")));
    ui_->tdtext8 = new QLineEdit;
    ui_->tdtext8->setObjectName(QStringLiteral("tdtext8"));
    ui_->tdtext8->setReadOnly(true);
    vrow->addWidget(ui_->tdtext8);
    outer->addLayout(vrow);

    auto button = [&](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromLatin1(caption));
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    ui_->Command2 = button("Command2", "&Read Controller Data");
    ui_->Computime = button("Computime", "Display Computer Time");
    ui_->saveall = button("saveall", "Edit");
    ui_->syncclk = button("syncclk", "Synchronize All Clocks");
    ui_->tddone = button("tddone", "&Exit");
    auto* brow = new QHBoxLayout;
    for (QPushButton* b : {ui_->Command2, ui_->Computime, ui_->saveall, ui_->syncclk, ui_->tddone})
        brow->addWidget(b);
    outer->addLayout(brow);
    command::connectPress(ui_->Command2, this, [this] { Command2_Click(); });
    connect(ui_->Computime, &QPushButton::clicked, this, [this] { Computime_Click(); });
    connect(ui_->saveall, &QPushButton::clicked, this, [this] { saveall_Click(); });
    command::connectPress(ui_->syncclk, this, [this] { syncclk_Click(); });
    connect(ui_->tddone, &QPushButton::clicked, this, [this] { tddone_Click(); });
    return d;
}

void Timedate::Form_Load()
{
    ui_->saveall->setText(QStringLiteral("Edit"));
    edit_ = false;
    invalid_ = false;
    flagKnown_ = false;
    countryKnown_ = false;
    ui_->Frame2->setEnabled(false);
    if (form6().comm.autorxd == 1)
        tdreceive();
}

void Timedate::Form_Unload()
{
    // The periodic refresh resumes.
    form1().udstop = true;
}

void Timedate::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

QLineEdit* Timedate::box(int n)
{
    load();
    return ui_->text[n - 2];
}

void Timedate::setBox(QLineEdit* b, const QString& text)
{
    b->setText(text);
}

// The digits of a box, from the numeric value of its text. A ones digit whose
// tens digit is out of its range keeps its previous value.
void Timedate::boxChanged(int n)
{
    if (!ui_)
        return;
    long long v = boxValue(ui_->text[n - 2]->text());
    switch (n) {
    case 2:
        if (v < 0 || v > 24)
            v = 24;
        hr = QString::number(v);
        ht = static_cast<std::uint8_t>(v / 10);
        if (ht <= 2)
            ho = static_cast<std::uint8_t>(v - 10 * ht);
        break;
    case 3:
        if (v < 0 || v > 59)
            v = 0;
        mten = static_cast<std::uint8_t>(v / 10);
        if (mten <= 5)
            mo = static_cast<std::uint8_t>(v - 10 * mten);
        break;
    case 4:
        if (v < 0 || v > 12)
            v = 0;
        mtht = static_cast<std::uint8_t>(v / 10);
        if (mtht <= 1)
            mtho = static_cast<std::uint8_t>(v - 10 * mtht);
        break;
    case 5:
        if (v < 1 || v > 31)
            v = 1;
        dt = static_cast<std::uint8_t>(v / 10);
        if (dt <= 3)
            don = static_cast<std::uint8_t>(v - 10 * dt);
        break;
    case 6:
        if (v < 0 || v > 99)
            v = 0;
        yeart = static_cast<std::uint8_t>(v / 10);
        yearo = static_cast<std::uint8_t>(v - 10 * yeart);
        break;
    case 7:
        if (v < 0 || v > 8)
            v = 1;
        dwk = static_cast<std::uint8_t>(v);
        break;
    default:
        break;
    }
}

bool Timedate::idiotproof()
{
    invalid_ = ht > 2 || ho > 9 || mten > 5 || mtho > 9 || dt > 3 || don > 9 || dwk > 6;
    if (invalid_)
        Dialogs::message(QStringLiteral("Invalid Input"));
    return !invalid_;
}

bool Timedate::calendarCheck(bool blanks)
{
    // The board takes whatever digits it is sent: an entry out of range is
    // refused before the clock is sent rather than sent as the digits of
    // another value.
    QString refusal;
    for (int n = 2; n <= 7 && refusal.isEmpty(); ++n) {
        const long long v = boxValue(box(n)->text());
        const Range& r = kRanges[n - 2];
        if (v < r.lo || v > r.hi)
            refusal = stepwindow::outOfRange(QString::fromLatin1(r.name), v, r.lo, r.hi);
    }
    // A blank box counts as 0 above; its digits are not what the box shows.
    for (int n = 2; n <= 7 && blanks && refusal.isEmpty(); ++n)
        if (blank(n))
            refusal = QString::fromLatin1(kRanges[n - 2].name) + QStringLiteral(" is empty");
    if (refusal.isEmpty())
        return true;
    std::uint8_t refused = 0;
    stepwindow::refuse(refused, refusal);
    invalid_ = true;
    return false;
}

bool Timedate::blank(int n)
{
    return box(n)->text().trimmed().isEmpty();
}

bool Timedate::clockBlank()
{
    for (int n = 2; n <= 7; ++n)
        if (blank(n))
            return true;
    return false;
}

void Timedate::tdreceive()
{
    header(txd_, 7, 0, 14);
    ldtxd(txd_);
    Form6& f6 = form6();
    // Edit pressed while the read waited: what the user types stays.
    const bool editing = edit_;
    f6.sendit(txd_);
    f6.receive(rxd_);
    if (!f6.failed() && edit_ == editing) {
        if (const std::optional<BoardClock> c = clockFromReply(rxd_)) {
            load();
            setBox(box(2), fmt(c->hour, u"00"));
            setBox(box(3), fmt(c->minute, u"00"));
            setBox(box(5), fmt(c->day, u"00"));
            setBox(box(4), fmt(c->month, u"00"));
            setBox(box(6), fmt(c->year, u"00"));
            setBox(box(7), fmt(c->weekday, u"00"));
            ui_->tdtext8->setText(fmt(c->version, u"000"));
            form1().boardAnswered(txd_[2], c->version);
        }
    }
    invalid_ = false;
}

void Timedate::tdload()
{
    header(txd_, 6, 11, 1);
    const std::uint8_t d[11] = {ht, ho, mten, mo, mtht, mtho, dt, don, yeart, yearo, dwk};
    for (int i = 0; i < 11; ++i)
        txd_[5 + i] = d[i];
    ldtxd(txd_);
    form6().sendit(txd_);
    form6().receive(rxd_);
    invalid_ = false;
}

int Timedate::shownFlag() const
{
    if (!ui_ || !flagKnown_)
        return -1;
    return ui_->dstbox->isChecked() ? 0 : 1;
}

void Timedate::tdload2(int brdadrs, int flag)
{
    reccount = 1;
    stx = 5;
    cmd = 6;
    cnt = 11;
    txd_[1] = stx;
    txd_[2] = static_cast<std::int16_t>(brdadrs);
    txd_[3] = cmd;
    txd_[4] = cnt;
    const std::uint8_t d[11] = {ht, ho, mten, mo, mtht, mtho, dt, don, yeart, yearo, dwk};
    for (int i = 0; i < 11; ++i)
        txd_[5 + i] = d[i];
    form6().sendit(txd_);
    form6().receive(rxd_);

    // A flag neither read nor set is the board's own: it is read and written
    // back as it was; one that cannot be read is not written, and the failed
    // read is the outcome.
    if (flag < 0)
        flag = flagrxd(brdadrs);
    if (flag >= 0)
        flagtxd(brdadrs, flag);
    invalid_ = false;
}

void Timedate::dsttxd(bool flag, bool country)
{
    load();
    if (flag)
        flagtxd(address, ui_->dstbox->isChecked() ? 0 : 1);
    if (country)
        countrytxd();
}

void Timedate::flagtxd(int brdadrs, int flag)
{
    reccount = 1;
    stx = 5;
    cmd = 60;
    cnt = 4;
    const std::int16_t frame[8] = {5,   static_cast<std::int16_t>(brdadrs), 60, 4, 4, 7,
                                   142, static_cast<std::int16_t>(flag)};
    for (int i = 0; i < 8; ++i)
        txd_[1 + i] = frame[i];
    form6().sendit(txd_);
    form6().receive(rxd_);
}

int Timedate::flagrxd(int brdadrs)
{
    reccount = 7;
    stx = 5;
    cmd = 57;
    cnt = 3;
    const std::int16_t frame[7] = {5, static_cast<std::int16_t>(brdadrs), 57, 3, 7, 142, 1};
    for (int i = 0; i < 7; ++i)
        txd_[1 + i] = frame[i];
    form6().sendit(txd_);
    form6().receive(rxd_);
    // A failed read's zeroed reply is no flag.
    return form6().failed() ? -1 : rxd_[5];
}

void Timedate::countrytxd()
{
    reccount = 1;
    stx = 5;
    cmd = 60;
    cnt = 4;
    // No country chosen (index -1) goes out as 255.
    const std::int16_t country[8] = {5, address, 60, 4,
                                     4, 253,     13, static_cast<std::int16_t>(ui_->country->currentIndex())};
    for (int i = 0; i < 8; ++i)
        txd_[1 + i] = country[i];
    form6().sendit(txd_);
    form6().receive(rxd_);
}

void Timedate::dstrxd()
{
    load();
    // Edit pressed while a read waited: what the user chose stays.
    const bool editing = edit_;
    const int flag = flagrxd(address);
    // A failed read leaves the box as it was.
    if (flag >= 0 && edit_ == editing && ui_) {
        ui_->dstbox->setChecked(flag != 1);
        flagKnown_ = true;
    }

    reccount = 7;
    stx = 5;
    cmd = 57;
    cnt = 3;
    const std::int16_t country[7] = {5, address, 57, 3, 253, 13, 1};
    for (int i = 0; i < 7; ++i)
        txd_[1 + i] = country[i];
    form6().sendit(txd_);
    form6().receive(rxd_);
    if (!form6().failed() && edit_ == editing && ui_ && rxd_[5] >= 0 && rxd_[5] <= 2) {
        ui_->country->setCurrentIndex(rxd_[5]);
        countryKnown_ = true;
    }
}

void Timedate::sendFlagAndCountry()
{
    if (!flagKnown_ || !countryKnown_) {
        // The read must not pass over what the user set in edit mode: it
        // reads into the boxes only what is still unknown.
        const bool flag = ui_ && ui_->dstbox->isChecked();
        const int country = ui_ ? ui_->country->currentIndex() : -1;
        const bool flagKnown = flagKnown_;
        const bool countryKnown = countryKnown_;
        dstrxd();
        if (ui_ && flagKnown)
            ui_->dstbox->setChecked(flag);
        if (ui_ && countryKnown)
            ui_->country->setCurrentIndex(country);
    }
    // What could not be read either is not written.
    dsttxd(flagKnown_, countryKnown_);
}

void Timedate::comptime()
{
    const QDateTime now = QDateTime::currentDateTime();
    load();
    setBox(box(2), now.toString(QStringLiteral("hh")));
    setBox(box(3), now.toString(QStringLiteral("mm")));
    setBox(box(4), now.toString(QStringLiteral("MM")));
    setBox(box(5), now.toString(QStringLiteral("dd")));
    setBox(box(6), now.toString(QStringLiteral("yy")));
    setBox(box(7), QString::number(now.date().dayOfWeek() % 7)); // 0 = Sunday
}

void Timedate::saveall_Click()
{
    if (!idiotproof())
        return;
    load();
    if (!edit_) {
        ui_->saveall->setText(QStringLiteral("Send To Controller"));
        ui_->Frame2->setEnabled(true);
        edit_ = true;
        form1().udstop = false; // the periodic refresh pauses
        return;
    }
    if (!calendarCheck() || form1().refuseSecondSend())
        return;
    // As a data-set window's Send: without a board file the window stays in
    // edit mode and nothing is sent.
    if (jobstore::refuseWithoutBoardFile())
        return;
    // Sends every loaded window, this one's clock, flag and country among
    // them: at once, or once the line is free; until then the window shows
    // its sending state and a close only hides it.
    sending_ = true;
    closedWhileSending_ = false;
    ui_->saveall->setEnabled(false);
    ui_->Frame2->setEnabled(false);
    form1().sendAtPress({}, [this] {
        sending_ = false;
        edit_ = false;
        if (!ui_)
            return;
        ui_->saveall->setEnabled(true);
        ui_->saveall->setText(QStringLiteral("Edit"));
        if (closedWhileSending_) {
            closedWhileSending_ = false;
            if (!isVisible())
                unload(UnloadMode::Code);
        }
    });
}

bool Timedate::Form_QueryUnload(UnloadMode)
{
    if (sending_) {
        closedWhileSending_ = true;
        hide();
        return false;
    }
    return true;
}

void Timedate::syncclk_Click()
{
    // The same digits go to every board: refuse digits no clock can hold.
    if (!idiotproof())
        return;
    // Only a clock the boxes show in full (read, typed or the computer's)
    // goes out, a read one as the board gave it; one with a box never filled
    // is refused as a Send refuses it.
    if (clockBlank() && !calendarCheck(true))
        return;
    // The flag of the press, also when the window closes meanwhile: the box's
    // when it was read or set, else each board keeps its own.
    const int flag = shownFlag();
    QPushButton* b = ui_->syncclk;
    b->setEnabled(false);
    tvx::doEvents();
    // Each board the job lists, at its own address.
    for (const jobstore::JobBoard& board : jobstore::jobBoards()) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            tdload2(board.address, flag);
            if (!form6().failed())
                break;
        }
        if (form1().versionValue() < 10)
            Wait(0.5);
    }
    if (ui_)
        ui_->syncclk->setEnabled(true);
}

} // namespace tvx
