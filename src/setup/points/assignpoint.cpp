#include "setup/points/assignpoint.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/titles.h"
#include "common/cp1252.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "link/form6.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
constexpr int kFieldLength = 25; // a title field on the board
constexpr int kBoxLength = 24;   // a title in its box
constexpr int kBlockCount = 8;
constexpr int kBlockData = 74;  // characters a block frame carries
constexpr int kBlockReply = 81; // header, block number, 74 characters, checksum, end
constexpr int kPadSpace = 32;

// The makers are in place before anything runs: a stand-in registered later
// under the same name (a test's) takes precedence.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(AssignPoint::kName), [] { return &assignpoint(); });
    return true;
}();
} // namespace

AssignPoint::AssignPoint() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("pa"))
{
    addRoutine(QStringLiteral("padisplay"), [this] { padisplay(); });
    // A send over the link reads the titles nobody read first.
    addRoutine(QStringLiteral("sendpa"), [this] {
        readUnread();
        sendpa();
    });
    addRoutine(QStringLiteral("readpa"), [this] { readpa(); });
    addRoutine(QStringLiteral("paload"), [this] { paload(); });
    addRoutine(QStringLiteral("pareceive"), [this] { pareceive(); });
}

AssignPoint::~AssignPoint() = default;

QString AssignPoint::boxName(int index)
{
    if (index >= 1 && index <= 8)
        return QStringLiteral("outp") + QString::number(index);
    if (index >= 9 && index <= 16)
        return QStringLiteral("inpt") + QString::number(index - 8);
    if (index >= 17 && index <= 20)
        return QStringLiteral("dipt") + QString::number(index - 16);
    if (index >= 21 && index <= 24)
        return QStringLiteral("aopt") + QString::number(index - 20);
    return {};
}

QLineEdit* AssignPoint::box(int index)
{
    load();
    return index >= 1 && index <= titles::kCount ? boxes_[index] : nullptr;
}

// ---------------------------------------------------------------------------
// The form

void AssignPoint::buildValues(QWidget* form, QBoxLayout* area)
{
    struct Group {
        const char* caption;
        const char* label;
        int first;
        int count;
    };
    const Group groups[4] = {{"Digital Outputs", "Output ", 1, 8},
                             {"Temperature Inputs", "Input ", 9, 8},
                             {"Digital Inputs", "Input ", 17, 4},
                             {"Analog Outputs", "Output ", 21, 4}};
    auto* grid = new QGridLayout;
    for (int g = 0; g < 4; ++g) {
        auto* frame = new QGroupBox(QString::fromLatin1(groups[g].caption), form);
        frame->setObjectName(QStringLiteral("Frame") + QString::number(g + 1));
        auto* rows = new QGridLayout(frame);
        for (int i = 0; i < groups[g].count; ++i) {
            const int index = groups[g].first + i;
            rows->addWidget(new QLabel(QString::fromLatin1(groups[g].label) + QString::number(i + 1)), i, 0);
            auto* b = new QLineEdit(frame);
            b->setObjectName(boxName(index));
            b->setMaxLength(kBoxLength);
            b->setMinimumWidth(200);
            selectAllOnFocus(b);
            connect(b, &QLineEdit::textChanged, this, [this, index] { boxChanged(index); });
            // Typing one title types that one only.
            connect(b, &QLineEdit::textEdited, this, [index] { titles::typed(index); });
            boxes_[index] = b;
            rows->addWidget(b, i, 1);
        }
        rows->setRowStretch(groups[g].count, 1);
        grid->addWidget(frame, g / 2, g % 2);
        addValueFrame(frame);
    }
    area->addLayout(grid);
}

void AssignPoint::releaseControls()
{
    for (QLineEdit*& b : boxes_)
        b = nullptr;
}

// Every change of a box, typed or placed, is the title's new text.
void AssignPoint::boxChanged(int index)
{
    if (boxes_[index])
        titles::title(index) = boxes_[index]->text();
}

// ---------------------------------------------------------------------------
// Life cycle

void AssignPoint::Form_Load()
{
    saveall()->setText(QStringLiteral("Edit"));
    editflg = false;
    // Without a job the output and input titles are only shown.
    if (form1().sysmode == 1)
        paunlock();
    else
        palock();
    padisplay();
}

void AssignPoint::secondEditPress()
{
    Form1& f = form1();
    padisplay();
    tvx::doEvents();
    if (!isLoaded())
        return;
    // Titles this board has not answered are read first, and stored with
    // what was typed once read.
    if (f.online == 1 && !unreadValues().isEmpty()) {
        sendFromPress(true);
        return;
    }
    // The titles are global records of the board file; a file that cannot
    // be written (its error shown) does not stop the board from being set,
    // and the titles stay in the program for the next save.
    if (!f.dbsave())
        markUnstored(Unstored::FileError);
    if (f.online == 1) {
        sendFromPress();
        return;
    }
    leaveEditMode();
}

bool AssignPoint::storeAfterReadFirst()
{
    return form1().dbsave();
}

QStringList AssignPoint::besideValues() const
{
    QStringList out;
    for (int i = 1; i <= titles::kCount; ++i)
        out << titles::title(i);
    return out;
}

void AssignPoint::setBesideValues(const QStringList& values)
{
    for (int i = 1; i <= titles::kCount; ++i)
        titles::title(i) = values.value(i - 1);
    if (isLoaded())
        padisplay();
}

bool AssignPoint::besideKnown(int i) const
{
    return titles::saved(i + 1) || titles::isTyped(i + 1);
}

command::UnreadFrom AssignPoint::besideFrom(int i) const
{
    const QString& t = titles::title(i + 1);
    if (t == titles::defaultTitle(i + 1))
        return command::UnreadFrom::Defaults;
    return command::unreadFromText(t);
}

QString AssignPoint::besideName(int i) const
{
    // By the frame and label of its box.
    const int index = i + 1;
    if (index <= 8)
        return QStringLiteral("Digital Output %1 Title").arg(index);
    if (index <= 16)
        return QStringLiteral("Temperature Input %1 Title").arg(index - 8);
    if (index <= 20)
        return QStringLiteral("Digital Input %1 Title").arg(index - 16);
    return QStringLiteral("Analog Output %1 Title").arg(index - 20);
}

bool AssignPoint::closeStep()
{
    // Titles typed and not saved stay in the title variables: there is
    // nothing to ask.
    Form1& f = form1();
    const bool refuse = closeWaitsForRefresh();
    f.udstop = true;
    return !refuse;
}

void AssignPoint::palock()
{
    for (int i = 1; i <= 16; ++i)
        box(i)->setReadOnly(true);
}

void AssignPoint::paunlock()
{
    for (int i = 1; i <= 16; ++i)
        box(i)->setReadOnly(false);
}

void AssignPoint::padisplay()
{
    for (int i = 1; i <= titles::kCount; ++i)
        if (titles::title(i).isEmpty())
            titles::title(i) = titles::defaultTitle(i);
    for (int i = 1; i <= titles::kCount; ++i) {
        QLineEdit* b = box(i);
        b->setText(titles::title(i));
        // The box keeps its first 24 characters, and the title with it (also
        // when the box held those characters already).
        titles::title(i) = b->text();
    }
}

// ---------------------------------------------------------------------------
// Blocks

void AssignPoint::blockloop(const QString& title, int& position)
{
    // One byte a character in the board's code page, padded with blanks to
    // the field; nothing is written past the field.
    QByteArray codes = toCp1252(title).left(kFieldLength);
    codes.append(QByteArray(kFieldLength - codes.size(), char(kPadSpace)));
    for (char c : codes) {
        if (position >= 1 && position < padat.size())
            padat[position] = QString::number(static_cast<std::uint8_t>(c));
        ++position;
    }
}

QString AssignPoint::blockdisplayloop(int& position) const
{
    QByteArray codes;
    for (int i = 0; i < kFieldLength; ++i, ++position) {
        const QString t = position >= 1 && position < padat.size() ? padat[position] : QString();
        codes.append(char(static_cast<std::uint8_t>(lowByte(static_cast<long long>(numval(t))))));
    }
    return fromCp1252(codes);
}

void AssignPoint::blockfill(int block)
{
    // The titles as the window shows them.
    for (int field = 0; field < 3; ++field) {
        int position = 1 + field * kFieldLength;
        blockloop(box(3 * (block - 1) + field + 1)->text(), position);
    }
}

void AssignPoint::blockdisplay()
{
    if (blocknum < 1 || blocknum > kBlockCount)
        return;
    for (int field = 0; field < 3; ++field) {
        int position = 1 + field * kFieldLength;
        box(3 * (blocknum - 1) + field + 1)->setText(blockdisplayloop(position));
    }
}

void AssignPoint::paload()
{
    std::vector<int> data{blocknum};
    for (int i = 1; i <= kBlockData; ++i) {
        data.push_back(lowByte(static_cast<long long>(numval(padat[i]))));
        padat[i].clear();
    }
    exchange(86, data, 1);
}

bool AssignPoint::pareceive()
{
    if (!exchange(87, {blocknum}, kBlockReply))
        return false;
    for (int i = 1; i <= kBlockData; ++i)
        padat[i] = QString::number(rxd()[5 + i]);
    padat[kFieldLength * 3] = QString::number(kPadSpace);
    return true;
}

namespace {
// Zone boxes carry no titles; boards below firmware 17 keep none.
bool boardTakesTitles()
{
    Form1& f = form1();
    if (f.btype >= 2)
        return false;
    f.version_chk();
    if (f.versionValue() < 17) {
        f.setCombox(QStringLiteral("Upgrade Firmware "));
        return false;
    }
    return true;
}
} // namespace

void AssignPoint::sendpa()
{
    if (!boardTakesTitles())
        return;
    std::vector<SendFrame> frames;
    for (int block = 1; block <= kBlockCount; ++block) {
        blockfill(block);
        SendFrame f{86, {QString::number(block)}};
        for (int i = 1; i <= kBlockData; ++i) {
            f.values.append(padat[i]);
            padat[i].clear();
        }
        frames.push_back(std::move(f));
    }
    blocknum = kBlockCount;
    // Every block goes out; the send fails when any of them failed.
    sendAll(frames);
}

void AssignPoint::readpa()
{
    if (!boardTakesTitles())
        return;
    // A block the user has overtaken (Edit, Send, a close) is neither asked
    // for nor shown over what the user types.
    asRead([this] {
        bool failed = false;
        for (blocknum = 1; blocknum <= kBlockCount; ++blocknum) {
            if (pareceive()) {
                blockdisplay();
                // The block's three titles are the board's now.
                if (!readingBack())
                    for (int field = 0; field < 3; ++field)
                        besideAnswered(3 * (blocknum - 1) + field);
            } else {
                failed = true;
            }
        }
        blocknum = kBlockCount;
        if (failed)
            markFailed();
    });
}

// ---------------------------------------------------------------------------

void registerAssignPoint()
{
    (void)kRegistered;
    // The window fills itself when it loads.
    openers::setOpener(QString::fromLatin1(AssignPoint::kName), [] { assignpoint().showModal(&form1()); });
}

} // namespace tvx
