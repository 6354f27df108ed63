#include "setup/points/tolvanex.h"

#include "app/form1.h"
#include "app/openers.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/numtext.h"
#include "link/form6.h"
#include "link/frameheader.h"
#include "setup/points/backcolour.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tvx {

namespace {
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Tolvanex::kName), [] { return &tolvanex(); });
    return true;
}();

QString arrayName(const char* name, int i)
{
    return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
}
} // namespace

Tolvanex::Tolvanex() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("tvx"))
{
    setElementCount(heater::kBytes);
    setHiddenLists({{QStringLiteral("tvxList"), heater::kBytes}});
    publishRoutines({});
    addRoutine(QStringLiteral("tvxdisplay"), [this] { tvxdisplay(); });
    addRoutine(QStringLiteral("tvxldvar"), [this] { tvxldvar(); });
    addRoutine(QStringLiteral("loadtvxraw"), [this] { loadtvxraw(); });
    addRoutine(QStringLiteral("tvxsendcheck"), [this] { tvxsendcheck(); });
    addRoutine(QStringLiteral("tvxreadtaken"), [this] { tvxreadtaken(); });
    addRoutine(QStringLiteral("tvxreadfailed"), [this] { tvxreadfailed(); });
    // The edit mode is the refresh's stop flag.
    addIntVariable(
        QStringLiteral("tolvanexstop"), [this] { return editflg ? 1 : 0; },
        [this](int v) { editflg = v != 0; });
    addIntVariable(
        QStringLiteral("tvxsendflg"), [this] { return tvxsendflg ? 1 : 0; },
        [this](int v) { tvxsendflg = v != 0; });
    addIntVariable(
        QStringLiteral("tvxreadfirst"), [this] { return tvxsendflg && tvxreadfirst ? 1 : 0; },
        [this](int v) { tvxreadfirst = v != 0; });
    command::onMomentChange(this, [this] { boardChanged(); });
}

Tolvanex::~Tolvanex() = default;

std::vector<Tolvanex::Field> Tolvanex::fields()
{
    std::vector<Field> f;
    for (int pump = 0; pump < 2; ++pump) {
        const int at = pump * heater::kPump2;
        f.push_back({arrayName("edt", pump), heater::kExternal + at});
        f.push_back({arrayName("idt", pump), heater::kInternal + at});
        f.push_back({arrayName("moverride", pump), heater::kOverride + at});
    }
    return f;
}

QLineEdit* Tolvanex::box(const QString& name)
{
    return control<QLineEdit>(name);
}

QLabel* Tolvanex::label(const QString& name)
{
    return control<QLabel>(name);
}

std::vector<std::uint8_t> Tolvanex::bytes() const
{
    std::vector<std::uint8_t> b(heater::kBytes + 1, 0);
    for (int k = 1; k <= heater::kBytes; ++k)
        b[k] = static_cast<std::uint8_t>(std::clamp(static_cast<int>(roundEven(numval(dat(k)))), 0, 255));
    return b;
}

void Tolvanex::setBytes(const std::vector<std::uint8_t>& b)
{
    for (int k = 1; k <= heater::kBytes; ++k)
        setDat(k, QString::number(b[k]));
}

// ---------------------------------------------------------------------------
// The form

void Tolvanex::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* cframe = new QGroupBox(form);
    cframe->setObjectName(QStringLiteral("cframe"));
    auto* outer = new QVBoxLayout(cframe);
    auto* setup = new QGroupBox(QStringLiteral("Zentrova Setup"), cframe);
    auto* g = new QGridLayout(setup);
    const char* heads[] = {"External Design Temp.", "Internal Design Temp.", "Modulation Override"};
    for (int c = 0; c < 3; ++c) {
        auto* l = new QLabel(QString::fromLatin1(heads[c]), setup);
        l->setAlignment(Qt::AlignCenter);
        g->addWidget(l, 0, c + 1);
    }
    for (int pump = 0; pump < 2; ++pump) {
        auto* row = new QLabel(QStringLiteral("Pump ") + QString::number(pump + 1), setup);
        row->setObjectName(arrayName("setup", pump));
        g->addWidget(row, pump + 1, 0);
        int c = 1;
        for (const char* name : {"edt", "idt", "moverride"}) {
            auto* b = new QLineEdit(setup);
            b->setObjectName(arrayName(name, pump));
            b->setAlignment(Qt::AlignCenter);
            b->setFixedWidth(80);
            selectAllOnFocus(b);
            connect(b, &QLineEdit::textChanged, b,
                    [b](const QString& t) { b->setCursorPosition(static_cast<int>(t.size())); });
            // What the user types (never what the window shows) marks the box.
            connect(b, &QLineEdit::textEdited, this, [this, at = static_cast<size_t>(pump * 3 + c - 1)] {
                if (typed_.size() > at)
                    typed_[at] = true;
            });
            g->addWidget(b, pump + 1, c++);
            b->setVisible(pump == 0);
        }
        row->setVisible(pump == 0);
    }
    outer->addWidget(setup);
    area->addWidget(cframe);
    addValueFrame(cframe);
    // Where an edit that ended unsent says why.
    auto* word = new QLabel(form);
    word->setObjectName(QStringLiteral("sendstat"));
    word->setWordWrap(true);
    area->addWidget(word);

    // Hidden as designed: the pump status.
    auto* status = new QGroupBox(QStringLiteral("Pump Status"), form);
    status->setObjectName(QStringLiteral("pumpstatus"));
    auto* s = new QGridLayout(status);
    int r = 0;
    auto line = [&](const char* caption, QWidget* w) {
        s->addWidget(new QLabel(QString::fromLatin1(caption), status), r, 0);
        s->addWidget(w, r++, 1);
    };
    for (int i = 0; i < 2; ++i) {
        auto* b = new QLineEdit(status);
        b->setObjectName(arrayName("aostat", i));
        b->setReadOnly(true);
        line(i == 0 ? "AO 1 Status" : "AO 2  Status", b);
    }
    for (const auto& [name, caption] :
         {std::pair{"ao1", "Analog Output 1"}, std::pair{"ao2", "Analog Output 2"}}) {
        auto* l = new QLabel(status);
        l->setObjectName(QString::fromLatin1(name));
        line(caption, l);
    }
    auto* pst = new QLabel(status);
    pst->setObjectName(QStringLiteral("pst"));
    s->addWidget(pst, r++, 1);
    for (const auto& [name, caption] :
         {std::pair{"di1", "Pressure Switch"}, std::pair{"di2", "Digital Input  2"},
          std::pair{"oiText15", "Output 7"}, std::pair{"oiText16", "Output 8"}}) {
        auto* b = new QLineEdit(status);
        b->setObjectName(QString::fromLatin1(name));
        line(caption, b);
    }
    status->hide();
}

void Tolvanex::releaseControls() {}

void Tolvanex::Form_Load()
{
    DataSetPattern::Form_Load();
    saveall()->setText(QStringLiteral("&Edit"));
    editflg = false;
    tvxsendflg = false;
    showEndedWord(QString());
}

// ---------------------------------------------------------------------------
// Moving the data

void Tolvanex::loadtvxraw()
{
    form6().tvxdatasend(bytes());
}

void Tolvanex::tvxdisplay()
{
    display();
}

void Tolvanex::showData()
{
    // A read of the board since the last showing: the values are the open
    // board's, over this link.
    if (form6().heaterReads() != readsSeen_) {
        readsSeen_ = form6().heaterReads();
        shownBoard_ = boardNow();
        shownFile_.make({moment::kJob, moment::kBoardFile});
        shownRead_ = true;
    }
    std::vector<std::uint8_t> b(heater::kBytes + 1, 0);
    form6().tvxdataload(b);
    setBytes(b);
    for (int pump = 0; pump < 2; ++pump) {
        const int v = b[heater::kStatus + pump * heater::kPump2];
        QLineEdit* st = box(arrayName("aostat", pump));
        if (v == 1)
            backcolour::showStatus(st, QStringLiteral("ON"), backcolour::kGreen);
        else if (v == 0)
            backcolour::showStatus(st, QStringLiteral("OFF"), backcolour::kRed);
    }
    for (const Field& f : fields())
        box(f.box)->setText(heater::shown(heater::decode(b[f.byte], b[f.byte + 1])));
    label(QStringLiteral("pst"))
        ->setText(numstr(heater::decode(b[heater::kPumpState], b[heater::kPumpState + 1])));
    label(QStringLiteral("ao1"))->setText(heater::levelText(b[heater::kLevel]));
    label(QStringLiteral("ao2"))->setText(heater::levelText(b[heater::kLevel + heater::kPump2]));
}

bool Tolvanex::idiotproof()
{
    errflg = 0;
    if (isLoaded())
        for (const Field& f : fields())
            if (!heater::encode(numval(box(f.box)->text())))
                errflg = 1;
    if (errflg)
        Dialogs::message(QStringLiteral("Invalid Input"), MsgButtons::Ok, MsgIcon::None);
    return errflg == 0;
}

bool Tolvanex::tvxldvar()
{
    load();
    if (!idiotproof())
        return false;
    std::vector<std::uint8_t> b = bytes();
    for (const Field& f : fields()) {
        const auto pair = heater::encode(numval(box(f.box)->text()));
        b[f.byte] = (*pair)[0];
        b[f.byte + 1] = (*pair)[1];
    }
    setBytes(b);
    form6().tvxdatasend(b);
    return true;
}

void Tolvanex::dbopen()
{
    // Records hold the bytes as numbers; one that no byte can hold is kept
    // within 0-255. The data set also goes into the heater buffer, so the
    // window shows the board file just opened.
    QListWidget* list = hiddenList(QStringLiteral("tvxList"));
    for (int k = 1; k <= heater::kBytes; ++k)
        setDat(k, QString::number(
                      std::clamp(static_cast<int>(roundEven(numval(listItem(list, k - 1)))), 0, 255)));
    savecopy();
    loadtvxraw();
    fileHeld_ = heldInBoardFile();
    // The window shows these values from now on, also after a board-file
    // switch: they are this board file's own and may be sent to its board.
    fileShown();
}

void Tolvanex::fileShown()
{
    readsSeen_ = form6().heaterReads();
    shownFile_.make({moment::kJob, moment::kBoardFile});
    shownBoard_.clear();
    shownRead_ = false;
}

// ---------------------------------------------------------------------------
// Edit cycle: the refresh does the sending.

void Tolvanex::showEndedWord(const QString& word)
{
    endedWord_ = word;
    if (isLoaded())
        if (QLabel* l = label(QStringLiteral("sendstat")))
            l->setText(word);
}

bool Tolvanex::closeStep()
{
    // A Send that stored nothing keeps what it took until the user decides.
    askForUnstored();
    return true;
}

void Tolvanex::firstEditPress()
{
    editMoment_ = command::moment();
    typed_.assign(fields().size(), false);
    showEndedWord(QString());
    saveall()->setText(QStringLiteral("Send To Controller"));
    setValueFramesEnabled(true);
    editflg = true; // the refresh reads no heater data meanwhile
}

void Tolvanex::secondEditPress()
{
    // Opened online without a job, the window shows the board's values; what
    // is sent must first be stored in a board file.
    if (!form1().boardFileOpen()) {
        Dialogs::message(QString::fromLatin1(kSendNeedsJob), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // Nothing of another board file is stored or sent: the edit ends, so
    // that the refresh reads the board.
    if (!shownFile_.holds()) {
        leaveEditMode();
        Dialogs::message(QString::fromLatin1(kSendOtherFile), MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // Online, what was read from a board the link may no longer reach
    // (another address, or over a connection that has ended: the same host
    // and port may now reach another board) is not sent: the refresh reads
    // the board first. It is this board file's all the same: the Send
    // stores it with what was typed, as it stores before it sends.
    const bool online = form1().online == 1;
    // Shown from a board file whose heater records no save of the set
    // wrote (a new job's; record 1487 is Sensor Setup's too), the values
    // are nobody's: the board is read first, and only what was typed is
    // laid over its bytes.
    const bool unread = online && !shownRead_ && !fileHeld_;
    const bool readFirst = unread || (online && shownRead_ && shownBoard_ != boardNow());
    // What the press takes is what the window shows: a read the window has
    // not shown (its pass gave way) is not what the buffer holds from here.
    readsSeen_ = form6().heaterReads();
    if (!tvxldvar())
        return;
    dbload();
    display();
    // Blanks are not stored as values: the read's answer is, once taken.
    // A board file that cannot be written (its error shown) does not stop
    // the board from being set.
    if (!unread && !storeInBoardFile())
        markUnstored(Unstored::FileError);
    // Not online: the board file holds the values, and nothing is sent.
    if (!online) {
        leaveEditMode();
        return;
    }
    typedAtPress_ = typed_;
    typedAtPress_.resize(fields().size(), false);
    pressed_ = bytes();
    tvxreadfirst = readFirst;
    unreadAtPress_ = unread;
    tvxsendflg = true;
    sendMoment_ = command::moment();
    sendDropped_.clear();
}

void Tolvanex::tvxreadtaken()
{
    // The pending send is still the press's (else it is dropped and told).
    tvxsendcheck();
    if (!tvxsendflg || !tvxreadfirst)
        return;
    tvxreadfirst = false;
    unreadAtPress_ = false;
    // The board's own values, read now, with what the user typed at the
    // press; stored before they are sent, as the press stores.
    std::vector<std::uint8_t> b(heater::kBytes + 1, 0);
    form6().tvxdataload(b);
    const std::vector<Field> f = fields();
    for (size_t i = 0; i < f.size(); ++i)
        if (typedAtPress_[i])
            for (int byte : {f[i].byte, f[i].byte + 1})
                b[static_cast<size_t>(byte)] = pressed_[static_cast<size_t>(byte)];
    form6().tvxdatasend(b);
    readsSeen_ = form6().heaterReads();
    shownBoard_ = boardNow();
    shownFile_.make({moment::kJob, moment::kBoardFile});
    shownRead_ = true;
    setBytes(b);
    dbload();
    if (isLoaded())
        display();
    // A file that cannot be written (its error shown) keeps the board from
    // nothing.
    if (!storeInBoardFile())
        markUnstored(Unstored::FileError);
}

QStringList Tolvanex::unreadNames() const
{
    const char* heads[] = {"External Design Temp.", "Internal Design Temp.", "Modulation Override"};
    QStringList names;
    for (size_t i = 0; i < typedAtPress_.size(); ++i)
        if (!typedAtPress_[i])
            names << QStringLiteral("Pump %1 %2").arg(i / 3 + 1).arg(QString::fromLatin1(heads[i % 3]));
    names << QStringLiteral("Pump Status Bytes");
    return names;
}

QString Tolvanex::unreadWord() const
{
    // Pump 2's boxes and the status bytes are not shown: the read is the
    // way past.
    return command::unreadText(caption(), frameHeader().address, unreadNames(), QStringLiteral("Send To Controller"),
                               false);
}

void Tolvanex::tvxreadfailed()
{
    tvxsendcheck();
    if (!tvxsendflg || !tvxreadfirst)
        return;
    if (unreadAtPress_) {
        tvxreadfirst = false;
        unreadAtPress_ = false;
        // The board could not be read (silent, or refusing the read as old
        // firmware does): the user decides, once. Yes sends what the press
        // took, stored first.
        // Each value named with where Yes takes it from: what the press
        // took (the board file's, or its blanks).
        std::vector<command::UnreadValue> values;
        const QStringList names = unreadNames();
        const std::vector<Field> f = fields();
        for (size_t i = 0; i < typedAtPress_.size() && i < f.size(); ++i)
            if (!typedAtPress_[i]) {
                const auto at = static_cast<size_t>(f[i].byte);
                const bool blank = at + 1 < pressed_.size() && pressed_[at] == 0 && pressed_[at + 1] == 0;
                values.push_back({names.value(static_cast<int>(values.size())),
                                  blank ? command::UnreadFrom::Blanks : command::UnreadFrom::BoardFile});
            }
        bool statusBlank = true;
        for (size_t b = 1; b < pressed_.size(); ++b) {
            bool inField = false;
            for (const Field& fi : f)
                inField = inField || static_cast<int>(b) == fi.byte || static_cast<int>(b) == fi.byte + 1;
            statusBlank = statusBlank && (inField || pressed_[b] == 0);
        }
        values.push_back({QStringLiteral("Pump Status Bytes"),
                          statusBlank ? command::UnreadFrom::Blanks : command::UnreadFrom::BoardFile});
        if (command::askWriteUnread(caption(), frameHeader().address, values)) {
            form6().tvxdatasend(pressed_);
            setBytes(pressed_);
            dbload();
            if (!storeInBoardFile())
                markUnstored(Unstored::FileError);
            return;
        }
        // Nothing stored, nothing sent; the edit stays open, so that Send
        // again reads the board first, and the close asks about what was
        // typed.
        tvxsendflg = false;
        if (isLoaded()) {
            saveall()->setText(QStringLiteral("Send To Controller"));
            setValueFramesEnabled(true);
        }
        markUnstored(Unstored::Declined);
        Dialogs::message(withheldText(unreadWord()), MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    tvxsendflg = false;
    tvxreadfirst = false;
    if (isLoaded())
        leaveEditMode();
    editflg = false;
    Dialogs::message(QString::fromLatin1(kSendNotRead), MsgButtons::Ok, MsgIcon::Exclamation);
}

void Tolvanex::boardChanged()
{
    // What is shown keeps the moment it was shown for (its ties tell when
    // that has gone). A read shown after this is one of the board open then.
    readsSeen_ = form6().heaterReads();
    // A pending send was made for the moment that has gone: the refresh
    // drops it and says so, even once the same board is open again.
    if (tvxsendflg && sendDropped_.isEmpty())
        sendDropped_ = command::changedSince(sendMoment_);
    const auto gone = [this](const char* part) { return !command::changedSince(editMoment_, {part}).isEmpty(); };
    // An edit not yet sent is the board file's: it goes on through a link
    // hung up, lost or connected anew. What the window shows was read over
    // the old connection, so the Send reads the board reached now first and
    // lays only the boxes typed over its own bytes (tvxreadfirst).
    if (editflg && !tvxsendflg && !gone(moment::kJob) && !gone(moment::kBoardFile))
        return;
    // The values typed go to no board: the refresh reads the open one. An
    // edit not yet sent says so in the window, where a pending send is told
    // by the refresh; no message box stops what changed the board.
    if (editflg) {
        if (!tvxsendflg) {
            const QString why = gone(moment::kJob) ? QStringLiteral("The Job Was Closed Or Another Job Was Opened")
                                                   : QStringLiteral("Another Board File Was Opened");
            showEndedWord(command::notCarriedOutText(QStringLiteral("The Edit"), why));
        }
        if (isLoaded())
            leaveEditMode();
        editflg = false;
    }
}

void Tolvanex::tvxsendcheck()
{
    // The send waits for the refresh: made for the board file and the link
    // of the press, or not at all.
    if (!tvxsendflg)
        return;
    const QString why = sendDropped_.isEmpty() ? command::changedSince(sendMoment_) : sendDropped_;
    if (why.isEmpty())
        return;
    tvxsendflg = false;
    sendDropped_.clear();
    Dialogs::message(command::notCarriedOutText(QStringLiteral("Send To Controller"), why), MsgButtons::Ok,
                     MsgIcon::Exclamation);
}

// ---------------------------------------------------------------------------

void registerTolvanex()
{
    (void)kRegistered;
    openers::setOpener(QString::fromLatin1(Tolvanex::kName), [] {
        Form1& f = form1();
        if (f.online != 1) {
            Dialogs::message(QStringLiteral("You must be Online before opening this Window"), MsgButtons::Ok,
                             MsgIcon::None);
            return;
        }
        Tolvanex& t = tolvanex();
        f.opentolvanex();
        t.loadtvxraw();
        t.tvxdisplay();
        t.boardFileShown();
        t.show();
    });
}

} // namespace tvx
