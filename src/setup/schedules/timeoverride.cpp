#include "setup/schedules/timeoverride.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/keyfilter.h"
#include "app/openers.h"
#include "app/titles.h"
#include "common/entrybox.h"
#include "common/numtext.h"
#include "setup/schedules/overridedata.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
constexpr int kSendCmd = 45;
constexpr int kReadCmd = 46;
constexpr int kReplyLength = 15;
constexpr int kOutputs = 8;

const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Timeoverride::kName), [] { return &timeoverride(); });
    return true;
}();
} // namespace

Timeoverride::Timeoverride() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("timo"))
{
    setElementCount(kElements);
    publishRoutines({QStringLiteral("timoassignout"), QString()});
}

Timeoverride::~Timeoverride() = default;

QLineEdit* Timeoverride::timoText(int n)
{
    load();
    return n >= 2 && n <= 9 ? text_[n] : nullptr;
}

QRadioButton* Timeoverride::timoOption(int n)
{
    load();
    return n == 1 || n == 2 ? option_[n] : nullptr;
}

QLabel* Timeoverride::timoLabel(int n)
{
    load();
    return n >= 1 && n <= kOutputs ? label_[n] : nullptr;
}

// ---------------------------------------------------------------------------
// The form

QWidget* Timeoverride::createForm()
{
    QWidget* w = DataSetPattern::createForm();
    // The window's own names for its read and Edit buttons.
    if (auto* read = w->findChild<QPushButton*>(QStringLiteral("timoCommand2")))
        read->setText(QStringLiteral("&Read Contoller Data"));
    if (auto* edit = w->findChild<QPushButton*>(QStringLiteral("saveall")))
        edit->setObjectName(QStringLiteral("timoCommand1"));
    // "&Exit" is the window's cancel button.
    installCancelButton(w, exitButtonName());
    return w;
}

void Timeoverride::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* frame = new QGroupBox(QStringLiteral("Timed Override Status"), form);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(frame);
    for (int o = 1; o <= kOutputs; ++o) {
        const int n = o + 1;
        const int row = (o - 1) % 4;
        const int col = o <= 4 ? 0 : 3;
        auto* label = new QLabel(QStringLiteral("Output ") + QString::number(o), frame);
        label->setObjectName(QStringLiteral("timoLabel") + QString::number(o));
        label->setMinimumWidth(150);
        label_[o] = label;
        auto* box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("timoText") + QString::number(n));
        box->setFixedWidth(46);
        limitTyping(box, 3);
        selectAllOnFocus(box);
        connect(box, &QLineEdit::textChanged, this, [this, n](const QString& text) { setDat(n, text); });
        text_[n] = box;
        g->addWidget(label, row, col);
        g->addWidget(box, row, col + 1);
        g->addWidget(new QLabel(QStringLiteral("min."), frame), row, col + 2);
    }
    auto* enable = new QRadioButton(QStringLiteral("Enable"), frame);
    enable->setObjectName(QStringLiteral("timoOption1"));
    auto* disable = new QRadioButton(QStringLiteral("Disable"), frame);
    disable->setObjectName(QStringLiteral("timoOption2"));
    connect(enable, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDat(1, QStringLiteral("1"));
    });
    connect(disable, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDat(1, QStringLiteral("0"));
    });
    option_[1] = enable;
    option_[2] = disable;
    g->addWidget(enable, 0, 6);
    g->addWidget(disable, 1, 6);
    auto* hint = new QLabel(
        QStringLiteral("Hint: Enter override in minutes (overrides to occupied state or \"ON\")"), frame);
    hint->setObjectName(QStringLiteral("sohint"));
    g->addWidget(hint, 4, 0, 1, 7);
    area->addWidget(frame);
    addValueFrame(frame);
}

void Timeoverride::releaseControls()
{
    for (auto*& b : text_)
        b = nullptr;
    for (auto*& b : option_)
        b = nullptr;
    for (auto*& l : label_)
        l = nullptr;
}

void Timeoverride::Form_Load()
{
    // No read and no display: the boxes stay empty until the refresh fills
    // them.
    saveall()->setText(QStringLiteral("Edit"));
    editflg = false;
    assignout();
    errflg = 0;
    // The set lives only in the window and on the board: what this board
    // has not answered on this connection nor the user typed is unread.
    unreadAtLoad();
}

// ---------------------------------------------------------------------------
// Data set

void Timeoverride::showData()
{
    // Only after a read: the values are the reply's display texts.
    if (!replyShown_)
        return;
    replyShown_ = false;
    const double enable = numval(dat(1));
    // A value neither option stands for selects neither.
    option_[1]->setAutoExclusive(false);
    option_[2]->setAutoExclusive(false);
    const QString kept = dat(1);
    option_[1]->setChecked(enable == 1);
    option_[2]->setChecked(enable == 0);
    option_[1]->setAutoExclusive(true);
    option_[2]->setAutoExclusive(true);
    setDat(1, kept);
    for (int n = 2; n <= kElements; ++n)
        text_[n]->setText(dat(n));
}

void Timeoverride::showTitles()
{
    for (int o = 1; o <= kOutputs; ++o)
        label_[o]->setText(titles::digiout(o));
}

DataSetPattern::Range Timeoverride::rangeOf(int) const
{
    return {0, 255};
}

QString Timeoverride::valueName(int k) const
{
    // The enable, then each output's minutes by its title.
    if (k == 1)
        return QStringLiteral("Enable/Disable");
    const QString title = titles::digiout(k - 1).trimmed();
    return title.isEmpty() ? QStringLiteral("Output ") + QString::number(k - 1) : title;
}

std::vector<DataSetPattern::SendFrame> Timeoverride::sendFrames()
{
    return {{kSendCmd, dataSet()}};
}

std::vector<DataSetPattern::ReadFrame> Timeoverride::readFrames()
{
    return {{kReadCmd, {}, kReplyLength}};
}

void Timeoverride::takeReply(int, const TransferArray& rxd)
{
    for (int k = 1; k <= kElements; ++k)
        setDat(k, overrides::minutesText(rxd[4 + k]));
    replyShown_ = true;
}

void Timeoverride::sendDataSet()
{
    // Refused values are not sent, and the send reads as failed, so that
    // send-all reports the failure.
    if (idiotproof())
        DataSetPattern::sendDataSet();
    else
        markFailed();
    errflg = 0;
}

void Timeoverride::receiveDataSet()
{
    if (errflg != 1)
        DataSetPattern::receiveDataSet();
    errflg = 0;
}

void Timeoverride::secondEditPress()
{
    // As a data-set window's Send: without a board file the window stays in
    // edit mode and nothing is sent.
    if (jobstore::refuseWithoutBoardFile())
        return;
    // Values kept from a read of another board, or over another link, are
    // not sent: the window stays in edit mode, saying why.
    if (const QString why = notTheBoards(); !why.isEmpty()) {
        Dialogs::message(why, MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // Only sends (the window opens online only): what this board has not
    // answered is read first.
    sendFromPress(!unreadValues().isEmpty());
}

bool Timeoverride::closeStep()
{
    Form1& f = form1();
    const bool refuse = closeWaitsForRefresh();
    f.udstop = true;
    return !refuse;
}

// ---------------------------------------------------------------------------

void registerTimeoverride()
{
    (void)kRegistered;
    openers::setOpener(QString::fromLatin1(Timeoverride::kName), [] {
        Form1& f = form1();
        if (f.online != 1) {
            Dialogs::message(QStringLiteral("You must be Online before opening this Window"));
            return;
        }
        timeoverride().showModal(&f);
    });
}

} // namespace tvx
