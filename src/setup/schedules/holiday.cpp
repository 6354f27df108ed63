#include "setup/schedules/holiday.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/titles.h"
#include "common/format.h"
#include "common/numtext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tvx {

namespace {
constexpr int kDates = 30; // 15 holidays, month and day
constexpr int kOutputs = 8;
constexpr int kSendCmd = 24;
constexpr int kReadCmd = 25;
constexpr int kReplyLength = 44;

// The maker is in place before anything runs: a stand-in registered later
// under the same name (a test's) takes precedence.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Holiday::kName), [] { return &holiday(); });
    return true;
}();
} // namespace

Holiday::Holiday() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("hs"))
{
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("holiList"), kElements}});
    publishRoutines({QStringLiteral("hsassignout"), QStringLiteral("hsloadvar")});
}

Holiday::~Holiday() = default;

QLineEdit* Holiday::hsText(int k)
{
    load();
    return k >= 1 && k <= kDates ? text_[k] : nullptr;
}

QCheckBox* Holiday::hsCheck(int n)
{
    load();
    return n >= 1 && n <= kOutputs ? check_[n] : nullptr;
}

// ---------------------------------------------------------------------------
// The form

void Holiday::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* top = new QHBoxLayout;

    // Frame1: holidays 1-12 down the left column pair, 13-15 at the top of
    // the right one; "Month" and "Day" above each pair.
    auto* frame1 = new QGroupBox(form);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(frame1);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    for (int pair = 0; pair < 2; ++pair) {
        const int col = pair * 4;
        auto* month = new QLabel(QStringLiteral("Month"));
        auto* day = new QLabel(QStringLiteral("Day"));
        month->setAlignment(Qt::AlignCenter);
        day->setAlignment(Qt::AlignCenter);
        g->addWidget(month, 0, col + 1);
        g->addWidget(day, 0, col + 2);
    }
    g->setColumnMinimumWidth(3, 24); // the gap between the pairs
    for (int k = 1; k <= 15; ++k) {
        const int row = (k <= 12 ? k : k - 12);
        const int col = k <= 12 ? 0 : 4;
        auto* label = new QLabel(QString::number(k) + QLatin1Char('.'));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(label, row, col);
        for (int part = 0; part < 2; ++part) {
            const int index = 2 * k - 1 + part;
            auto* box = new QLineEdit(frame1);
            box->setObjectName(QStringLiteral("hsText") + QString::number(index));
            box->setAlignment(Qt::AlignCenter);
            box->setFixedWidth(44);
            limitTyping(box, 2);
            selectAllOnFocus(box);
            connect(box, &QLineEdit::textChanged, this, [this, index](const QString& text) {
                // The caret follows the text, and the data set follows the box.
                if (text_[index])
                    text_[index]->setCursorPosition(static_cast<int>(text.size()));
                setDat(index, text);
            });
            text_[index] = box;
            g->addWidget(box, row, col + 1 + part);
        }
    }
    g->setRowStretch(13, 1);
    top->addWidget(frame1);
    addValueFrame(frame1);

    // Frame2: the outputs the holidays apply to.
    auto* frame2 = new QGroupBox(QStringLiteral("Output In Process"), form);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* v = new QVBoxLayout(frame2);
    for (int n = 1; n <= kOutputs; ++n) {
        auto* box = new QCheckBox(QStringLiteral("Output ") + QString::number(n), frame2);
        box->setObjectName(QStringLiteral("hsCheck") + QString::number(n));
        box->setMinimumWidth(200);
        connect(box, &QCheckBox::toggled, this,
                [this, n](bool on) { setDat(kDates + n, on ? QStringLiteral("1") : QStringLiteral("0")); });
        check_[n] = box;
        v->addWidget(box);
    }
    v->addStretch(1);
    top->addWidget(frame2, 1);
    addValueFrame(frame2);

    area->addLayout(top);
}

void Holiday::releaseControls()
{
    for (QLineEdit*& b : text_)
        b = nullptr;
    for (QCheckBox*& b : check_)
        b = nullptr;
}

// ---------------------------------------------------------------------------
// Data set

void Holiday::showData()
{
    // Dates with two digits; the data set keeps the formatted text.
    for (int k = 1; k <= kDates; ++k)
        setDat(k, fmt(numval(dat(k)), u"00"));
    for (int k = 1; k <= kDates; ++k)
        text_[k]->setText(dat(k));
    for (int n = 1; n <= kOutputs; ++n)
        check_[n]->setChecked(numval(dat(kDates + n)) == 1);
}

void Holiday::showTitles()
{
    for (int n = 1; n <= kOutputs; ++n)
        check_[n]->setText(titles::digiout(n));
}

void Holiday::takeInFromControls()
{
    // The window's own data: the boxes as they stand. A flag is taken from
    // its box only where the box says otherwise than the data set, so a flag
    // the box cannot show (neither 0 nor 1) is kept.
    for (int k = 1; k <= kDates; ++k)
        setDat(k, text_[k]->text());
    for (int n = 1; n <= kOutputs; ++n) {
        const bool ticked = check_[n]->isChecked();
        if (ticked != (numval(dat(kDates + n)) == 1))
            setDat(kDates + n, ticked ? QStringLiteral("1") : QStringLiteral("0"));
    }
}

DataSetPattern::Range Holiday::rangeOf(int k) const
{
    if (k <= kDates)
        return k % 2 == 1 ? Range{0, 12} : Range{0, 31};
    return {};
}

QString Holiday::valueName(int k) const
{
    // "Holiday 1 Month", "Holiday 1 Day", then each output by its title.
    if (k <= kDates)
        return QStringLiteral("Holiday ") + QString::number((k + 1) / 2) +
               (k % 2 == 1 ? QStringLiteral(" Month") : QStringLiteral(" Day"));
    const QString title = titles::digiout(k - kDates).trimmed();
    return title.isEmpty() ? QStringLiteral("Output ") + QString::number(k - kDates) : title;
}

std::vector<DataSetPattern::SendFrame> Holiday::sendFrames()
{
    return {{kSendCmd, dataSet()}};
}

std::vector<DataSetPattern::ReadFrame> Holiday::readFrames()
{
    return {{kReadCmd, {}, kReplyLength}};
}

void Holiday::sendDataSet()
{
    DataSetPattern::sendDataSet();
    errflg = 0;
}

void Holiday::receiveDataSet()
{
    DataSetPattern::receiveDataSet();
    errflg = 0;
}

// ---------------------------------------------------------------------------

void registerHoliday()
{
    (void)kRegistered;
    openers::setOpener(QString::fromLatin1(Holiday::kName), [] {
        Form1& f = form1();
        f.openhol();
        Holiday& h = holiday();
        h.hsassignout();
        h.hsdisplay();
        h.showModal(&f);
    });
}

} // namespace tvx
