#include "app/datasetpattern.h"

#include "app/closewait.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/recordlayout.h"
#include "app/stepwindow.h"
#include "app/titles.h"
#include "app/unattended.h"
#include "app/versioncheck.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

#include <cmath>
#include <map>
#include <set>
#include <memory>

namespace tvx {

// The user's edits in the window's value boxes: an edit event (a key that
// types, deletes, pastes or undoes, a spin or list key, a click, the wheel,
// a drop, an input method) delivered to a value control, or to what it
// opened (a list's popup, a box's menu), marks the changes it makes as
// typed until the event loop is back.
class DataSetPattern::UserEdits : public QObject {
public:
    explicit UserEdits(DataSetPattern* p) : QObject(p), p_(p) { qApp->installEventFilter(this); }
    ~UserEdits() override
    {
        if (qApp)
            qApp->removeEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        const bool values = inValues(watched);
        if (edits(e) && values) {
            p_->userEdit_ = true;
            QTimer::singleShot(0, this, [this] { p_->userEdit_ = false; });
        } else if (!values && input(e)) {
            p_->userEdit_ = false; // the user has moved on (a button, a menu)
        }
        return false;
    }

private:
    static bool input(QEvent* e)
    {
        return e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress ||
               e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::Shortcut;
    }

    static bool edits(QEvent* e)
    {
        switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::InputMethod:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto* k = static_cast<QKeyEvent*>(e);
            if (k->key() == Qt::Key_Space || k->key() == Qt::Key_Select)
                return true; // a button or box toggled by key
            if (e->type() == QEvent::KeyRelease)
                return false;
            if (!k->text().isEmpty() && k->text().at(0).isPrint())
                return true;
            switch (k->key()) {
            case Qt::Key_Backspace:
            case Qt::Key_Delete:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
            case Qt::Key_End:
                return true;
            default:
                return k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Cut) ||
                       k->matches(QKeySequence::Undo) || k->matches(QKeySequence::Redo);
            }
        }
        default:
            return false;
        }
    }

    bool inValues(QObject* o) const
    {
        for (; o; o = o->parent())
            for (QWidget* f : p_->frames_)
                if (o == f)
                    return true;
        return false;
    }

    DataSetPattern* p_;
};

DataSetPattern::DataSetPattern(const QString& name, const QString& prefix)
    : DataSetWindow(name), prefix_(prefix), dat_(1), saved_(1), origin_(1)
{
}

DataSetPattern::~DataSetPattern() = default;

// ---------------------------------------------------------------------------
// The data set

void DataSetPattern::setElementCount(int n)
{
    dat_ = QStringList(n + 1);
    saved_ = QStringList(n + 1);
    origin_ = std::vector<Origin>(static_cast<size_t>(n) + 1);
}

QString DataSetPattern::dat(int k) const
{
    return k >= 1 && k < dat_.size() ? dat_[k] : QString();
}

void DataSetPattern::setDat(int k, const QString& text)
{
    if (k < 1 || k >= dat_.size())
        return;
    // A read fills the set only with what its replies carry, taken once an
    // exchange has ended. While it waits for a reply, what changes the set
    // comes from the user (a press, a step, a box taken in) and is no
    // reply: it is a change outside the fill.
    const From fill = filling_ == From::Read && !showing_ && form6().busy() ? From::Typed : filling_;
    // A read for the values nobody read fills only those: what was read,
    // typed or held in the board file stays as it is.
    if (readingUnread_ && fill == From::Read && !showing_ && !unread(origin_[static_cast<size_t>(k)]))
        return;
    // A box giving back what it shows, or a value stored again as it was,
    // is no new value: it keeps where it came from.
    // A blank record is shown as 0: a box giving back 0 for it gives back
    // what it shows.
    auto number = [](const QString& t, double* v) {
        if (t.trimmed().isEmpty()) {
            *v = 0;
            return true;
        }
        bool ok = false;
        *v = t.trimmed().toDouble(&ok);
        return ok;
    };
    double was = 0;
    double now = 0;
    const bool same = dat_[k] == text || (number(dat_[k], &was) && number(text, &now) && was == now);
    // What the user types is typed, equal to what was held or not, also
    // while a read waits for its reply.
    const bool typed = !showing_ && userEdit_ && !takingIn_ && (filling_ == From::Typed || form6().busy());
    // A read-back's values are only compared: the set stays as it was sent,
    // and what the user types meanwhile is the user's.
    if (readingBack_ && !typed) {
        if (!showing_ && k < back_.size())
            back_[k] = text;
        return;
    }
    dat_[k] = text;
    if (showing_)
        return;
    if (!typed && fill == From::Typed && same)
        return;
    Origin& o = origin_[static_cast<size_t>(k)];
    // The board file giving back a value as this board answered it, or as
    // it was typed and stored (a send's refill before each try), leaves it
    // so.
    if (!typed && same && fill == From::File &&
        ((o.from == From::Typed && o.stored && o.file.holds()) || (o.from == From::Read && goes(o))))
        return;
    o.from = typed ? From::Typed : fill;
    o.stored = false;
    // Every value is its board file's; a read goes to the board it came
    // from only.
    o.file.make({moment::kJob, moment::kBoardFile});
    o.board = o.from == From::Read ? boardNow() : QString();
    // A value typed is typed whole: the other bytes of the same value (a
    // 16-bit count, named alike) are the user's too, whatever they held.
    if (o.from == From::Typed) {
        const QString whole = valueName(k);
        for (int j = std::max(1, k - 3); j <= k + 3 && j < static_cast<int>(origin_.size()); ++j)
            if (j != k && unread(origin_[static_cast<size_t>(j)]) && valueName(j) == whole) {
                Origin& other = origin_[static_cast<size_t>(j)];
                const std::optional<QString> text = other.typedText;
                other = o;
                other.typedText = text;
            }
    }
}

void DataSetPattern::keepTyped(int k, const QString& text)
{
    if (k >= 1 && k < static_cast<int>(origin_.size()))
        origin_[static_cast<size_t>(k)].typedText = text;
}

void DataSetPattern::forgetTyped()
{
    for (Origin& o : origin_)
        o.typedText.reset();
}

void DataSetPattern::retypeAll()
{
    QStringList now = dat_;
    for (size_t k = 1; k < origin_.size(); ++k) {
        if (!origin_[k].typedText)
            continue;
        QStringList again = now;
        if (retype(static_cast<int>(k), *origin_[k].typedText, again))
            now = again;
    }
    for (int k = 1; k < dat_.size(); ++k)
        if (now.value(k) != dat_[k])
            setDat(k, now.value(k));
}

namespace {
// The board whose set a send-to-all copies (empty: none).
QString& copiedBoard()
{
    static QString board;
    return board;
}
} // namespace

DataSetPattern::CopyOfShownBoard::CopyOfShownBoard() : was_(copiedBoard())
{
    copiedBoard() = boardNow();
}

DataSetPattern::CopyOfShownBoard::~CopyOfShownBoard()
{
    copiedBoard() = was_;
}

QString DataSetPattern::boardNow()
{
    if (!copiedBoard().isEmpty())
        return copiedBoard();
    // Another connection may reach another board at the same peer (a port
    // forward, a gateway in front of several sites, a board replaced), so
    // the connection is part of it, not only where the link goes.
    const Form6& f6 = form6();
    const QString link = form1().online != 1
                             ? QStringLiteral("offline")
                             : f6.farEnd() + QStringLiteral(" connection ") + QString::number(f6.connection());
    return link + QStringLiteral(" address ") + QString::number(frameHeader().address);
}

ValueOrigin::From DataSetPattern::fact(const Origin& o)
{
    switch (o.from) {
    case From::Blank: return ValueOrigin::From::Unread;
    case From::Typed: return ValueOrigin::From::Typed;
    case From::File: return ValueOrigin::From::Saved;
    case From::Read: return goes(o) ? ValueOrigin::From::Read : ValueOrigin::From::Saved;
    case From::Start: break;
    }
    return ValueOrigin::From::Read;
}

void DataSetPattern::tieToBoardFile()
{
    for (size_t k = 1; k < origin_.size(); ++k) {
        Origin& o = origin_[k];
        // The values read from another board, or over another connection,
        // are the board file's now; what this board answered stays its own.
        if (o.from == From::Typed && o.file.holds())
            o.stored = true;
        if (o.from == From::Read && o.board != boardNow() && o.file.holds()) {
            o.from = From::File;
            o.board.clear();
        }
    }
}

void DataSetPattern::filling(From from, const std::function<void()>& fill)
{
    const From before = filling_;
    const bool wasShowing = showing_;
    filling_ = from == From::Start ? before : from;
    showing_ = from == From::Start;
    struct Back {
        DataSetPattern* p;
        From from;
        bool showing;
        ~Back()
        {
            p->filling_ = from;
            p->showing_ = showing;
        }
    } back{this, before, wasShowing};
    fill();
}

QString DataSetPattern::valueName(int k) const
{
    return QStringLiteral("Value ") + QString::number(k);
}

QString DataSetPattern::captionIn(int k, std::initializer_list<Caption> runs)
{
    for (const Caption& c : runs) {
        const int at = k - c.first;
        if (at < 0 || at >= c.width * c.count)
            continue;
        return c.text.contains(QLatin1String("%1")) ? c.text.arg(at / c.width + 1) : c.text;
    }
    return {};
}

QString DataSetPattern::notTheBoards(Goes where) const
{
    const QString why = foreignValues(where);
    return why.isEmpty() ? why : command::notCarriedOutText(caption() + QStringLiteral(" Send"), why);
}

QString DataSetPattern::foreignValues(Goes where) const
{
    // The values that are not the open board's, by why.
    QStringList otherBoard;
    QStringList otherLink;
    QStringList otherFile;
    for (size_t k = 1; k < origin_.size(); ++k) {
        const Origin& o = origin_[k];
        if (o.from == From::Start || o.from == From::Blank ||
            (where == Goes::ToBoard ? goes(o) : o.file.holds()))
            continue;
        const QString name = valueName(static_cast<int>(k));
        QStringList& why = o.from != From::Read ? otherFile : o.file.holds() ? otherLink : otherBoard;
        if (!why.contains(name))
            why << name;
    }
    if (otherBoard.isEmpty() && otherLink.isEmpty() && otherFile.isEmpty())
        return {};
    QStringList why;
    if (!otherBoard.isEmpty())
        why << command::firstNamed(otherBoard) + QStringLiteral(" Were Read From Another Board");
    if (!otherLink.isEmpty())
        why << command::firstNamed(otherLink) +
               QStringLiteral(" Were Read From Another Board Or Over Another Connection");
    if (!otherFile.isEmpty())
        why << command::firstNamed(otherFile) + QStringLiteral(" Belong To Another Board File");
    return why.join(QStringLiteral("; ")) +
           QStringLiteral(". Exit And Open The Window Again To Read This Board, Or Type Them");
}

bool DataSetPattern::refuseForeign()
{
    // The press's Send was refused before the send-all ran: nothing goes.
    if (!withheld_.isEmpty()) {
        markFailed();
        return true;
    }
    const QString why = foreignValues(Goes::ToBoard);
    if (why.isEmpty()) {
        // No to the question for this send-all: told once, nothing goes.
        if (!declined_.isEmpty()) {
            markFailed();
            return true;
        }
        if (unreadValues().isEmpty())
            return false;
        // The board could not be read for them: the user decides, once.
        const bool attended = !(Unattended::active() && !isVisible());
        if (attended && askUnread())
            return false;
        markFailed();
        declined_ = unreadRefusal();
        if (!attended)
            tell(*this, declined_, MsgIcon::Exclamation);
        else
            form1().sendRefused(declined_);
        return true;
    }
    markFailed();
    // An unattended run goes on: the refusal is a line of its log.
    if (Unattended::active() && !isVisible())
        tell(*this, command::notCarriedOutText(QStringLiteral("Send"), why), MsgIcon::Exclamation);
    else
        form1().sendRefused(notTheBoards());
    return true;
}

QStringList DataSetPattern::listsOf(int) const
{
    return {};
}

bool DataSetPattern::heldInBoardFile(const QStringList& lists) const
{
    const jobstore::Member* m = jobstore::memberForWindow(name());
    return !m || jobstore::setSaved(*m, form1().dbdata, form1().versionValue(), lists);
}

QStringList DataSetPattern::unreadValues() const
{
    QStringList names;
    for (const command::UnreadValue& v : unreadList())
        names << v.name;
    return names;
}

std::vector<command::UnreadValue> DataSetPattern::unreadList() const
{
    // Offline the Send only stores; the bulk send sends the board file as
    // the user chose it.
    if (form1().online != 1 || Unattended::active() || !sendsItsSet())
        return {};
    std::vector<command::UnreadValue> out;
    // Each name once; a value of several bytes is the board file's when
    // any of them holds anything.
    auto add = [&out](const QString& name, command::UnreadFrom from) {
        for (command::UnreadValue& v : out)
            if (v.name == name) {
                if (from == command::UnreadFrom::BoardFile)
                    v.from = from;
                return;
            }
        out.push_back({name, from});
    };
    for (size_t k = 1; k < origin_.size(); ++k)
        if (unread(origin_[k]) && written(static_cast<int>(k)))
            add(valueName(static_cast<int>(k)), command::unreadFromText(dat_[static_cast<int>(k)]));
    for (int i : besideUnread())
        add(besideName(i), besideFrom(i));
    for (const QString& n : unreadBeside())
        add(n, command::UnreadFrom::BoardFile);
    return out;
}

command::UnreadFrom DataSetPattern::besideFrom(int i) const
{
    return command::unreadFromText(besideValues().value(i));
}

bool DataSetPattern::unreadTypeable() const
{
    for (size_t k = 1; k < origin_.size(); ++k)
        if (unread(origin_[k]) && written(static_cast<int>(k)) && !shownToUser(static_cast<int>(k)))
            return false;
    return unreadBeside().isEmpty();
}

QString DataSetPattern::unreadRefusal() const
{
    QStringList names = unreadValues();
    constexpr int kNamed = 8;
    const int more = static_cast<int>(names.size()) - kNamed;
    const int count = static_cast<int>(names.size());
    if (more > 0) {
        names = names.mid(0, kNamed);
        names << QStringLiteral("%1 More").arg(more);
    }
    QString text = command::unreadText(caption(), frameHeader().address, names,
                                       QStringLiteral("Send To Controller"), unreadTypeable());
    if (more > 0) // the count names every value, not only those listed
        text.replace(QStringLiteral("%1 Values Were").arg(names.size()), QStringLiteral("%1 Values Were").arg(count));
    return text;
}

bool DataSetPattern::readUnread()
{
    // Answered No for this send-all: the board is not asked again.
    if (!declined_.isEmpty() || unreadValues().isEmpty())
        return false;
    Form1& f = form1();
    Form6& f6 = form6();
    // The read's outcome is no send's: the send that follows reports its own.
    const bool failedBefore = f.commfailflg;
    // What the user changed beside the set since Edit stays the user's; a
    // read that does not answer leaves the values as the window showed them.
    const QStringList beside = besideValues();
    const std::vector<int> untyped = besideUnread();
    const int tries = 1 + f.globals.tryagain;
    // The status line says what is read, from which board, and how long
    // each reply is waited for (exchange), until the read has ended.
    const QString panelBefore = f.panel(2);
    unreadTries_ = tries;
    for (int t = 0; t < tries && !unreadValues().isEmpty(); ++t) {
        f.commfailflg = false;
        readingUnread_ = true;
        unreadTry_ = t + 1;
        unreadTryFailed_ = false;
        struct Back {
            bool& flag;
            ~Back() { flag = false; }
        } back{readingUnread_};
        filling(From::Read, [this] { receiveDataSet(); });
        readingUnread_ = false;
        // A refused read is no answer: the board's set is not known.
        const bool answered = !f6.failed() && !f.commfailflg && !unreadTryFailed_;
        if (answered)
            besideAllAnswered();
        // What the board answered of the values nobody read is taken; the
        // rest (typed, answered before, or not answered now) is as it was.
        if (!beside.isEmpty()) {
            QStringList now = besideValues();
            const QString board = boardNow();
            for (int i = 0; i < beside.size() && i < now.size(); ++i)
                if (std::find(untyped.begin(), untyped.end(), i) == untyped.end() ||
                    besideBoard_.value(i) != board)
                    now[i] = beside[i];
            if (now != besideValues())
                setBesideValues(now);
        }
        if (answered) {
            nothingMoreToRead();
            retypeAll();
            break;
        }
        if (f.online != 1)
            break;
    }
    unreadTry_ = unreadTries_ = 0;
    f.showSendReading({});
    if (f.panel(2) != panelBefore)
        f.setPanel(2, panelBefore);
    f.commfailflg = failedBefore;
    return true;
}

std::vector<int> DataSetPattern::besideUnread() const
{
    std::vector<int> out;
    const QStringList now = besideValues();
    // A value typed is typed whole: the other bytes named alike are the
    // user's too.
    QStringList typed;
    if (!besideAtEdit_.isEmpty())
        for (int i = 0; i < now.size(); ++i)
            if (besideAtEdit_.value(i) != now[i])
                typed << besideName(i);
    for (int i = 0; i < now.size(); ++i)
        if (besideIsUnread(i) && besideGoes(i) && !typed.contains(besideName(i)))
            out.push_back(i);
    return out;
}

bool DataSetPattern::besideIsUnread(int i) const
{
    if (besideSavedAt(i) || besideKnown(i) || besideBoard_.value(i) == boardNow())
        return false;
    // Changed since Edit: typed.
    return besideAtEdit_.isEmpty() || besideAtEdit_.value(i) == besideValues().value(i);
}

void DataSetPattern::besideAnswered(int i)
{
    if (i < 0)
        return;
    while (besideBoard_.size() <= i)
        besideBoard_.append(QString());
    besideBoard_[i] = boardNow();
}

void DataSetPattern::besideAllAnswered()
{
    const auto n = besideValues().size();
    for (int i = 0; i < n; ++i)
        if (besideReadable(i))
            besideAnswered(i);
}

bool DataSetPattern::askUnread()
{
    if (!command::askWriteUnread(caption(), frameHeader().address, unreadList()))
        return false;
    acceptUnread();
    return true;
}

void DataSetPattern::acceptUnread()
{
    // Written as the window shows them, they are what the board holds.
    const QString board = boardNow();
    for (size_t k = 1; k < origin_.size(); ++k)
        if (Origin& o = origin_[k]; ValueOrigin::afterYes(fact(o)) == ValueOrigin::From::Read && unread(o)) {
            o.from = From::Read;
            o.file.make({moment::kJob, moment::kBoardFile});
            o.board = board;
        }
    // Those beside the set that go with them; one the send leaves out
    // stays unread.
    for (int i : besideUnread())
        besideAnswered(i);
    nothingMoreToRead();
}

void DataSetPattern::unreadAtLoad()
{
    for (size_t k = 1; k < origin_.size(); ++k)
        if (origin_[k].from == From::Start) {
            origin_[k].from = From::Blank;
            origin_[k].file.make({moment::kJob, moment::kBoardFile});
        }
    besideFromFile();
}

bool DataSetPattern::storeAfterReadFirst()
{
    dbload();
    if (!storeInBoardFile())
        return false;
    savecopy();
    return true;
}

DataSetWindow::BoardHolds DataSetPattern::readBack()
{
    if (!readGivesSetBack() || readingBack_)
        return BoardHolds::NoRead;
    Form1& f = form1();
    const QStringList sent = dataSet();
    // The read's outcome is no send's: the send's verdict follows from it.
    const bool failedBefore = f.commfailflg;
    back_ = dat_;
    readingBack_ = true;
    struct Back {
        DataSetPattern* p;
        bool failed;
        ~Back()
        {
            p->readingBack_ = false;
            form1().commfailflg = failed;
        }
    } back{this, failedBefore};
    // The read has its own tries, as a send has: a board slow over its
    // first read answers the next. It is answered when every frame of the
    // set was (a firmware check the read makes first is no frame of it).
    bool read = false;
    backRefused_ = false;
    for (int t = 0; t <= f.globals.tryagain && !read && f.online == 1; ++t) {
        backAnswered_ = backFailed_ = false;
        filling(From::Read, [this] { receiveDataSet(); });
        read = backAnswered_ && !backFailed_;
        // A board that refuses the read (old firmware) gives nothing back:
        // the send's outcome is its write's.
        if (!read && backRefused_ && !backAnswered_)
            return BoardHolds::NoRead;
    }
    if (!read)
        return BoardHolds::Unread;
    return sameSet(sent, back_.mid(1)) ? BoardHolds::Sent : BoardHolds::Other;
}

void DataSetPattern::nothingMoreToRead()
{
    for (size_t k = 1; k < origin_.size(); ++k)
        if (unread(origin_[k]))
            origin_[k].from = From::Start;
}

QString DataSetPattern::saved(int k) const
{
    return k >= 1 && k < saved_.size() ? saved_[k] : QString();
}

QStringList DataSetPattern::dataSet() const
{
    return dat_.mid(1);
}

void DataSetPattern::publishRoutines(const RoutineNames& names)
{
    // A send over the link reads what nobody read first.
    addRoutine(prefix_ + QStringLiteral("load"), [this] {
        readUnread();
        sendDataSet();
    });
    addReadRoutine(prefix_ + QStringLiteral("receive"), [this] { receiveDataSet(); });
    addRoutine(prefix_ + QStringLiteral("display"), [this] { display(); });
    addRoutine(prefix_ + QStringLiteral("dbload"), [this] { dbload(); });
    addRoutine(prefix_ + QStringLiteral("dbopen"), [this] {
        // The set is the open board file's: what is not this board's (read
        // from another board or over another link, another file's) and the
        // file does not refill starts at 0.
        filling(From::File, [this] {
            for (size_t k = 1; k < origin_.size(); ++k) {
                Origin& o = origin_[k];
                if (o.from != From::Start && !goes(o)) {
                    dat_[static_cast<int>(k)] = QStringLiteral("0");
                    o = {};
                }
            }
            dbopen();
        });
        // A set no save of its own wrote holds nothing of the board's; in a
        // set laid out by the firmware, neither does a record left blank (one
        // the relay into the board's layout could not carry).
        // Each element asks of the lists it is filled from.
        if (sendsItsSet()) {
            // (The sets whose records the relay into the board's layout
            // leaves blank where it cannot carry them: the relay's list.)
            bool blanksUnread = false;
            if (const jobstore::Member* m = jobstore::memberForWindow(name()))
                for (const jobstore::ListMap& l : jobstore::listsAt(*m, form1().versionValue()))
                    for (const jobstore::Segment& seg : l.segments)
                        for (int r = seg.first; r <= seg.last && !blanksUnread; ++r)
                            blanksUnread = jobstore::laidOutSetOf(r) == name();
            std::map<QString, bool> held;
            // An element whose every record is blank holds nothing a save
            // wrote (a save leaves an unread value's records as they were).
            std::vector<std::vector<int>> records;
            bool recordsFound = false;
            const QStringList& data = form1().dbdata;
            const auto recordsBlank = [&](size_t k) {
                if (!recordsFound) {
                    recordsFound = true;
                    if (const jobstore::Member* m = jobstore::memberForWindow(name()))
                        records = recordsOfElements(*m);
                }
                if (k >= records.size() || records[k].empty())
                    return false;
                for (int r : records[k])
                    if (!data.value(r - 1).remove(QChar(0)).trimmed().isEmpty())
                        return false;
                return true;
            };
            for (size_t k = 1; k < origin_.size(); ++k) {
                if (origin_[k].from != From::File)
                    continue;
                const QStringList lists = listsOf(static_cast<int>(k));
                const QString key = lists.join(u'|');
                if (!held.count(key))
                    held[key] = heldInBoardFile(lists);
                const bool blank = blanksUnread && held[key] &&
                                   (dat_[static_cast<int>(k)].trimmed().isEmpty() || recordsBlank(k));
                if (ValueOrigin::afterRefill(held[key] && !blank) == ValueOrigin::From::Unread)
                    origin_[k].from = From::Blank;
            }
        }
        besideFromFile();
        filledFor_ = form1().versionValue();
    });
    addRoutine(QStringLiteral("idiotproof"), [this] { idiotproof(); });
    if (!names.assignout.isEmpty())
        addRoutine(names.assignout, [this] { assignout(); });
    if (!names.loadvar.isEmpty())
        addRoutine(names.loadvar, [this] { takeIn(); });
    if (names.inputList)
        addRoutine(QStringLiteral("loadinputlist"), [this] { loadinputlist(); });
}

void DataSetPattern::addReadRoutine(const QString& routine, std::function<void()> fn)
{
    addRoutine(routine, [this, fn = std::move(fn)] { asRead(fn); });
}

void DataSetPattern::asRead(const std::function<void()>& fn)
{
    if (readDepth_++ == 0) {
        readMoves_ = moves_;
        readAnswered_ = readFailed_ = false;
    }
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{readDepth_};
    filling(From::Read, fn);
    // Every frame of the read answered: what the replies do not fill (a
    // layout of another firmware) holds nothing of the board's to lose.
    if (readDepth_ == 1 && readAnswered_ && !readFailed_) {
        besideAllAnswered();
        nothingMoreToRead();
        filledFor_ = form1().versionValue();
    }
}

bool DataSetPattern::laidOutOtherwise() const
{
    return filledFor_ >= 0 && laidOutByFirmware(name()) &&
           !jobstore::sameSetLayout(name(), filledFor_, form1().versionValue());
}

bool DataSetPattern::typedSinceEdit() const
{
    for (size_t k = 1; k < origin_.size(); ++k)
        if (origin_[k].from == From::Typed)
            return true;
    return !besideAtEdit_.isEmpty() && besideValues() != besideAtEdit_;
}

void DataSetPattern::fillAgainForVersion()
{
    if (const jobstore::Member* m = jobstore::memberForWindow(name())) {
        FileError err;
        jobstore::openDataSet(*m, &err);
    }
    forgetTyped();
    if (isLoaded())
        display();
    besideAtEdit();
}

bool DataSetPattern::readOvertaken() const
{
    // The Send's own read for the unread values is the user's.
    return readDepth_ > 0 && !readingUnread_ && (moves_ != readMoves_ || holdsUserValues());
}

// ---------------------------------------------------------------------------
// Members

void DataSetPattern::sendDataSet()
{
    nameStraysAtSend();
    sendAll(sendFrames());
}

void DataSetPattern::receiveDataSet()
{
    const std::vector<ReadFrame> frames = readFrames();
    bool answered = false;
    bool failed = false;
    for (size_t i = 0; i < frames.size(); ++i) {
        if (exchange(frames[i].cmd, frames[i].request, frames[i].replyLength)) {
            filling(From::Read, [&] { takeReply(static_cast<int>(i), rxd_); });
            answered = true;
        } else {
            failed = true;
        }
    }
    // The board answered its whole set: what the reply does not fill
    // (a layout of another firmware) holds nothing of the board's to lose.
    if (answered && !failed && !readingBack_) {
        besideAllAnswered();
        nothingMoreToRead();
    }
    // The read may have run while the window was being closed.
    if (answered && isLoaded())
        display();
    if (failed && frames.size() > 1)
        markFailed();
}

void DataSetPattern::takeReply(int frameIndex, const TransferArray& rxd)
{
    if (frameIndex != 0)
        return;
    for (int k = 1; k <= elementCount() && 4 + k < static_cast<int>(rxd.size()); ++k)
        setDat(k, QString::number(rxd[4 + k]));
}

void DataSetPattern::display()
{
    load();
    // A read the user has overtaken changes no box. (What the user does
    // while a read waits for its reply, such as a step to another output,
    // runs with the link busy and shows as usual.)
    if (readOvertaken() && !form6().busy())
        return;
    // A read-back shows nothing: the boxes keep the set as it was sent.
    if (readingBack_)
        return;
    // A send-all's read for another window's unread values leaves the
    // boxes of a window the user is editing as they are.
    if (readingUnread_ && editflg && !sending_)
        return;
    filling(From::Start, [this] { showData(); });
}

void DataSetPattern::takeIn()
{
    load();
    takeInControls();
}

void DataSetPattern::takeInControls()
{
    // A take-in gives back what the controls hold: a value as it was keeps
    // where it came from, whatever the user is doing meanwhile.
    const bool was = takingIn_;
    takingIn_ = true;
    takeInFromControls();
    takingIn_ = was;
}

void DataSetPattern::assignout()
{
    load();
    showTitles();
}

void DataSetPattern::dbload()
{
    int k = 1;
    for (const HiddenList& l : lists_) {
        QStringList items;
        items.reserve(l.items);
        for (int i = 0; i < l.items; ++i, ++k)
            items.append(numstr(numval(dat(k))));
        fillList(hiddenList(l.name), items);
    }
}

void DataSetPattern::dbopen()
{
    int k = 1;
    for (const HiddenList& l : lists_) {
        QListWidget* list = hiddenList(l.name);
        for (int i = 0; i < l.items; ++i, ++k) {
            const QString text = listItem(list, i);
            setDat(k, text);
            if (k < saved_.size())
                saved_[k] = numstr(numval(text));
        }
    }
}

DataSetPattern::Range DataSetPattern::rangeOf(int) const
{
    return {};
}

bool DataSetPattern::fits(int k, double v) const
{
    // A value the board's byte cannot hold is refused whatever the window's
    // range says: it would reach the board cut to its low byte.
    const Range r = rangeOf(k);
    return v >= r.lo && v <= r.hi && toByte(v);
}

bool DataSetPattern::idiotproof()
{
    errflg = 0;
    QStringList named;
    bool unseen = false;
    for (const Stray& s : strayValues()) {
        // What the user cannot see goes back as the board's own byte; one no
        // byte holds is only stored back offline.
        if (!s.shown && (s.fitsByte || form1().online != 1))
            continue;
        errflg = 1;
        unseen = unseen || !s.shown;
        if (!named.contains(s.text))
            named << s.text;
    }
    if (errflg != 1)
        return true;
    // A value the user cannot see is named, with the way past: the board's
    // own value, read when the window is opened again.
    Dialogs::message(unseen ? QStringLiteral("Invalid Input: ") + named.join(QStringLiteral(", ")) +
                                  QStringLiteral(". Exit And Open The Window Again To Read This Board")
                            : QStringLiteral("Invalid Input"),
                     MsgButtons::Ok, invalidIcon());
    return false;
}

std::vector<DataSetPattern::Stray> DataSetPattern::strayValues() const
{
    std::vector<Stray> out;
    for (int k = 1; k <= elementCount(); ++k) {
        const double v = numval(dat(k));
        if (!checked(k) || fits(k, v))
            continue;
        const Range r = rangeOf(k);
        out.push_back({k, stepwindow::outOfRange(valueName(k), v, std::max(r.lo, 0.0), std::min(r.hi, 255.0)),
                       shownToUser(k), toByte(v).has_value()});
    }
    return out;
}

QStringList DataSetPattern::strays() const
{
    QStringList named;
    for (const Stray& s : strayValues())
        if (!named.contains(s.text))
            named << s.text;
    return named;
}

bool DataSetPattern::checkPress()
{
    if (editflg)
        return idiotproof();
    errflg = 0;
    if (const QStringList named = strays(); !named.isEmpty())
        Dialogs::message(QStringLiteral("Invalid Input: ") + named.join(QStringLiteral(", ")), MsgButtons::Ok,
                         invalidIcon());
    return true;
}

void DataSetPattern::nameStraysAtSend()
{
    // The window's own Send press named them at Edit, and refused what no
    // byte holds.
    if (sending_)
        return;
    QStringList held;
    QStringList refused;
    for (const Stray& s : strayValues()) {
        QStringList& to = s.fitsByte ? held : refused;
        if (!to.contains(s.text))
            to << s.text;
    }
    // A message box names the window; a line of a bulk run's log has it.
    const bool logged = Unattended::active() && !isVisible();
    QString text;
    if (!refused.isEmpty())
        text = command::notCarriedOutText(logged ? QStringLiteral("Send") : caption() + QStringLiteral(" Send"),
                                          QStringLiteral("Invalid Input: ") + refused.join(QStringLiteral(", ")));
    else if (!held.isEmpty())
        text = (logged ? QString() : caption() + QStringLiteral(" Send: ")) + QStringLiteral("Invalid Input: ") +
               held.join(QStringLiteral(", ")) + QStringLiteral(", sent unchanged");
    // A retry of the same send tells nothing new.
    if (text.isEmpty() || text == straysTold_)
        return;
    straysTold_ = text;
    tell(*this, text, refused.isEmpty() ? invalidIcon() : MsgIcon::Exclamation);
}

void DataSetPattern::savecopy()
{
    for (int k = 1; k <= elementCount(); ++k)
        saved_[k] = numstr(numval(dat(k)));
}

void DataSetPattern::changed()
{
    dirtyflg = false;
    for (int k = 1; k <= elementCount(); ++k)
        if (numval(dat(k)) != numval(saved(k)))
            dirtyflg = true;
}

void DataSetPattern::loadinputlist()
{
    load();
    inputTexts_ = titles::inputList();
    if (inputlist_) {
        inputlist_->clear();
        inputlist_->addItems(inputTexts_);
    }
}

// ---------------------------------------------------------------------------
// The exchange

bool DataSetPattern::exchange(int cmd, const std::vector<int>& data, int replyLength)
{
    // A read the user has overtaken asks the board nothing more.
    const bool read = readDepth_ > 0 && replyLength > 1;
    if (read && readOvertaken()) {
        readFailed_ = true;
        return false;
    }
    // The Send's read for the unread values: a try whose frame went
    // unanswered has found the board silent or refusing, and asks nothing
    // more (the next try starts over); each frame says what it waits for.
    const bool first = readingUnread_ && replyLength > 1;
    if (first && unreadTryFailed_) {
        readFailed_ = true;
        return false;
    }
    if (first)
        form1().showSendReading(QStringLiteral("Reading Board %1 For %2: Try %3 Of %4, Up To %5 s For The Reply")
                                .arg(frameHeader().address)
                                .arg(caption())
                                .arg(unreadTry_)
                                .arg(unreadTries_)
                                .arg(std::ceil(form6().replyWaitFor(frameHeader().address, cmd))));
    // A write carries the set's values: only the open board's.
    if (readDepth_ == 0 && replyLength <= 1 && refuseForeign())
        return false;
    FrameHeader& t = frameHeader();
    t.header(txd_, cmd, data.size(), replyLength);
    for (size_t i = 0; i < data.size() && 5 + i < txd_.size(); ++i)
        txd_[5 + i] = static_cast<std::int16_t>(data[i]);
    Form6& f6 = form6();
    const unsigned moves = moves_;
    f6.sendit(txd_);
    f6.receive(rxd_);
    // A read's reply that lands after the user moved on is not taken.
    const bool answered = !(read && (moves != moves_ || readOvertaken())) && !f6.failed();
    if (read)
        (answered ? readAnswered_ : readFailed_) = true;
    if (first && !answered)
        unreadTryFailed_ = true;
    if (readingBack_ && replyLength > 1) {
        (answered ? backAnswered_ : backFailed_) = true;
        if (!answered && f6.failed() && f6.refused())
            backRefused_ = true;
    }
    return answered;
}

bool DataSetPattern::sendAll(const std::vector<SendFrame>& frames)
{
    // Nothing goes to the board that is not its own.
    if (refuseForeign())
        return false;
    // Every value is converted before anything goes out: a frame is sent
    // whole and only with values its bytes can hold.
    std::vector<std::vector<int>> bytes;
    bytes.reserve(frames.size());
    for (const SendFrame& f : frames) {
        std::vector<int> b;
        b.reserve(f.values.size());
        for (const QString& v : f.values) {
            const std::optional<std::uint8_t> byte = textToByte(v);
            if (!byte) {
                markFailed();
                return false;
            }
            b.push_back(*byte);
        }
        bytes.push_back(std::move(b));
    }
    if (!frames.empty())
        framesGoing();
    bool failed = false;
    for (size_t i = 0; i < frames.size(); ++i)
        if (!exchange(frames[i].cmd, bytes[i], 1))
            failed = true;
    if (failed)
        markFailed();
    return !failed;
}

void DataSetPattern::markFailed()
{
    Form6& f6 = form6();
    const auto needed = static_cast<std::int32_t>(std::ceil(f6.tdelay));
    if (f6.timeout < needed)
        f6.timeout = needed;
    form1().commfailflg = true;
}

// ---------------------------------------------------------------------------
// The form and the life cycle

QWidget* DataSetPattern::createForm()
{
    // A plain top-level window: neither Escape nor Enter closes it or
    // presses a button, only the window's own buttons and close box do.
    auto* w = new QWidget(nullptr, Qt::Dialog);
    w->setWindowTitle(caption());
    auto* outer = new QVBoxLayout(w);
    frames_.clear();
    buildValues(w, outer);
    for (const HiddenList& l : lists_)
        makeHiddenList(w, l.name);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto button = [w](const QString& name, const QString& caption) {
        auto* b = new QPushButton(caption, w);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setMinimumWidth(130);
        return b;
    };
    if (!readButtonName().isEmpty()) {
        // Hidden as designed: the board's data reach the window through the
        // periodic refresh and the bulk retrieve.
        QPushButton* read = button(readButtonName(), QStringLiteral("&Read Controller Data"));
        read->hide();
    }
    saveall_ = button(QStringLiteral("saveall"), saveallCaption());
    saveall_->setToolTip(QStringLiteral("Save Data To The Board File"));
    exit_ = button(exitButtonName(), QStringLiteral("&Exit"));
    exit_->setToolTip(exitToolTip());
    row->addWidget(saveall_);
    row->addWidget(exit_);
    outer->addLayout(row);
    connect(saveall_, &QPushButton::clicked, this, [this] { saveall_Click(); });
    connect(exit_, &QPushButton::clicked, this, [this] { exit_Click(); });

    for (QWidget* f : frames_)
        f->setEnabled(false);
    inputlist_ = w->findChild<QComboBox*>(QStringLiteral("inputlist"));
    if (!userEdits_)
        userEdits_ = new UserEdits(this);
    return w;
}

void DataSetPattern::Form_Load()
{
    saveall_->setText(QStringLiteral("Edit"));
    editflg = false;
    assignout();
    display();
    errflg = 0;
}

void DataSetPattern::controlsReleased()
{
    frames_.clear();
    saveall_ = nullptr;
    exit_ = nullptr;
    inputlist_ = nullptr;
    delete userEdits_;
    userEdits_ = nullptr;
    userEdit_ = false;
    straysTold_.clear();
    releaseControls();
}

QPushButton* DataSetPattern::saveall()
{
    load();
    return saveall_;
}

QAbstractButton* DataSetPattern::exitButton()
{
    load();
    return exit_;
}

void DataSetPattern::setValueFramesEnabled(bool on)
{
    for (QWidget* f : frames_)
        f->setEnabled(on);
}

void DataSetPattern::saveall_Click()
{
    load();
    // A Send while another waits for the link is refused before it takes,
    // stores or sends anything: the window stays in edit mode.
    if (editflg && form1().refuseSecondSend())
        return;
    // Both presses check the input, as the user gave it; a failed check ends
    // the press with the mode and the values as they are.
    if (editsLiveInControls())
        takeInControls();
    if (!checkPress())
        return;
    if (!editflg)
        firstEditPress();
    else
        secondEditPress();
}

void DataSetPattern::firstEditPress()
{
    forgetTyped();
    userMoved();
    besideAtEdit();
    saveall_->setText(QStringLiteral("Send To Controller"));
    setValueFramesEnabled(true);
    form1().udstop = false; // the periodic refresh leaves the window alone
    editflg = true;
}

void DataSetPattern::secondEditPress()
{
    Form1& f = form1();
    display();
    // A board file only viewed (a copy, or not its board's file) takes
    // nothing and talks to no board: nothing is stored, and nothing is
    // asked of a board it has not. The window stays in edit mode, saying
    // why and how to use the file.
    if (const QString why = f.viewedOnlyWhy(); !why.isEmpty()) {
        Dialogs::message(command::notCarriedOutText(caption() + QStringLiteral(" Send"), why), MsgButtons::Ok,
                         MsgIcon::Exclamation);
        return;
    }
    // Values that are not the open board's are neither stored in its board
    // file nor sent: the window stays in edit mode, saying why. While the
    // link is not online the press only stores: what was read from this
    // board is its board file's whatever became of the link.
    if (const QString why = notTheBoards(f.online == 1 ? Goes::ToBoard : Goes::ToBoardFile); !why.isEmpty()) {
        Dialogs::message(why, MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // Values nobody read are neither stored nor sent until the board has
    // been read for them: the Send reads them first, once the line is free.
    if (f.online == 1 && !unreadValues().isEmpty()) {
        sendFromPress(true);
        return;
    }
    dbload();
    // A board file that cannot be written does not stop the board from
    // being set: its error is shown and the press goes on. What was typed
    // stays in the window (and in the record array, for the next save), and
    // the close asks whether to save it.
    if (storeInBoardFile())
        savecopy();
    else
        markUnstored(Unstored::FileError);
    if (f.online == 1) {
        sendFromPress();
        return;
    }
    leaveEditMode();
    afterSend();
}

void DataSetPattern::leaveEditMode()
{
    if (!isLoaded())
        return;
    saveall_->setText(QStringLiteral("Edit"));
    setValueFramesEnabled(false);
    editflg = false;
}

void DataSetPattern::sendFromPress(bool readFirst)
{
    // The press is the moment: from here on nothing changes the values the
    // send carries, neither the user nor a late reply.
    userMoved();
    sending_ = true;
    closedWhileSending_ = false;
    withheld_.clear();
    declined_.clear();
    refusedAtPress_ = false;
    saveall_->setText(QStringLiteral("Send To Controller"));
    saveall_->setEnabled(false);
    setValueFramesEnabled(false);
    // A press that reads first stores only once the read has been taken: a
    // send dropped before that (the link lost while it waited) stored
    // nothing.
    const auto firstRan = std::make_shared<bool>(false);
    form1().sendAtPress([this, readFirst, firstRan] {
        *firstRan = true;
        // A set laid out by the firmware needs the board's version first:
        // while it cannot be read nothing is read, asked or written.
        // (What was typed is told before the version check changes the
        // layout the values are compared in.)
        const double filledFor = filledFor_;
        const bool typed = typedSinceEdit();
        withheld_ = form1().firmwareRefusal(name(), caption());
        refusedAtPress_ = !withheld_.isEmpty();
        // The version the board answered now lays out the set otherwise
        // than it was filled: it is filled again in the board's layout, and
        // what the user typed in the other layout is not sent.
        bool readNow = readFirst;
        if (!refusedAtPress_ && laidOutOtherwise()) {
            fillAgainForVersion();
            if (typed) {
                refusedAtPress_ = true;
                withheld_ = QStringLiteral("%1 Was Not Sent To Board %2: The Board Answered Firmware Version %3, And "
                                           "The Values Were Laid Out For Version %4. Nothing Was Written. The Window "
                                           "Now Holds The Values For Version %3: Type Your Changes Again And Press "
                                           "Send To Controller.")
                                .arg(caption())
                                .arg(frameHeader().address)
                                .arg(numstr(form1().versionValue()))
                                .arg(numstr(filledFor));
            }
            readNow = true;
        }
        // The values nobody read are read now, filling only those; then the
        // set is stored as the press stores it. One that stays unread
        // stores and sends nothing of the window, and the send-all says so.
        if (readNow && !refusedAtPress_) {
            readUnread();
            if (isLoaded())
                display();
            // The board could not be read: the user decides, once. No
            // writes nothing, and the send-all says so.
            if (!unreadValues().isEmpty() && !askUnread()) {
                withheld_ = unreadRefusal();
                refusedAtPress_ = true;
            } else if (!storeAfterReadFirst()) {
                // The file's error was shown; the board is set all the same.
                markUnstored(Unstored::FileError);
            }
        }
        // Nothing of the press was stored: the refusal says so, and what
        // the user typed stays in the window.
        if (readFirst && refusedAtPress_) {
            markUnstored(Unstored::Declined);
            withheld_ = withheldText(withheld_);
        }
        // A press that writes nothing of the window sends nothing beside it.
        if (!refusedAtPress_)
            beforeSend();
    }, [this, readFirst, firstRan] {
        sending_ = false;
        if (readFirst && !*firstRan)
            markUnstored(Unstored::Declined);
        withheld_.clear();
        const bool refused = refusedAtPress_;
        refusedAtPress_ = false;
        if (!isLoaded())
            return;
        saveall_->setEnabled(true);
        // Closed while the send waited (and not opened again since): it
        // closes now.
        const bool closed = closedWhileSending_;
        closedWhileSending_ = false;
        if (closed && !isVisible()) {
            editflg = false;
            unload(UnloadMode::Code);
            return;
        }
        // Refused for values nobody read: the edit stays open, so that Send
        // again reads them first once the board answers.
        if (refused && !closed) {
            saveall_->setText(QStringLiteral("Send To Controller"));
            setValueFramesEnabled(true);
            form1().udstop = false;
            return;
        }
        leaveEditMode();
        afterSend();
    });
}

bool DataSetPattern::storeInBoardFile()
{
    Form1& f = form1();
    if (const jobstore::Member* m = jobstore::memberForWindow(name())) {
        const QStringList held = f.dbdata;
        FileError err;
        if (!jobstore::saveDataSet(*m, &err)) {
            Dialogs::message(err.text(), MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
        keepUnreadRecords(*m, held);
    }
    if (!f.dbsave())
        return false;
    unstored_ = Unstored::No;
    tieToBoardFile();
    storedInBoardFile();
    return true;
}

std::vector<std::vector<int>> DataSetPattern::recordsOfElements(const jobstore::Member& m)
{
    // Each value changed in turn, the set packed as a save packs it: the
    // records that change are the value's. The hidden lists and the set are
    // put back as they were.
    Form1& f = form1();
    const double fw = f.versionValue();
    const std::vector<jobstore::ListMap>& lists = jobstore::listsAt(m, fw);
    std::vector<QStringList> was;
    for (const jobstore::ListMap& l : lists)
        was.push_back(listItems(hiddenList(QString::fromLatin1(l.list))));
    std::vector<int> recordAt;
    for (const jobstore::ListMap& l : lists)
        for (const jobstore::Segment& seg : l.segments)
            for (int r = seg.first; r <= seg.last; ++r)
                recordAt.push_back(r);
    const auto pack = [&] {
        run(QString::fromLatin1(m.pack));
        if (!m.listsFrom32.empty() && fw >= 32)
            run(QString::fromLatin1(m.pack));
        QStringList items;
        for (const jobstore::ListMap& l : lists) {
            const QListWidget* list = hiddenList(QString::fromLatin1(l.list));
            int j = 0;
            for (const jobstore::Segment& seg : l.segments)
                for (int r = seg.first; r <= seg.last; ++r, ++j)
                    items << listItem(list, j);
        }
        return items;
    };
    std::vector<std::vector<int>> out(origin_.size());
    const QStringList set = dat_;
    try {
        const QStringList base = pack();
        for (int k = 1; k < set.size(); ++k) {
            dat_[k] = numval(set[k]) == 1 ? QStringLiteral("2") : QStringLiteral("1");
            const QStringList now = pack();
            dat_[k] = set[k];
            for (int i = 0; i < now.size() && i < base.size() && i < static_cast<int>(recordAt.size()); ++i)
                if (now[i] != base[i])
                    out[static_cast<size_t>(k)].push_back(recordAt[static_cast<size_t>(i)]);
        }
    } catch (...) {
        out.assign(origin_.size(), {});
    }
    dat_ = set;
    for (size_t i = 0; i < lists.size(); ++i)
        fillList(hiddenList(QString::fromLatin1(lists[i].list)), was[i]);
    return out;
}

void DataSetPattern::keepUnreadRecords(const jobstore::Member& m, const QStringList& held)
{
    // A save leaves what the file held for a value nobody read nor typed:
    // the records only unread values are packed into are the file's as they
    // were (a record that also holds a value read, typed or saved is
    // written, for that value's sake).
    bool any = false;
    for (size_t k = 1; k < origin_.size(); ++k)
        any = any || ValueOrigin::act(fact(origin_[k]), ValueOrigin::Road::Save) == ValueOrigin::Act::KeepFiles;
    if (!any)
        return;
    const std::vector<std::vector<int>> records = recordsOfElements(m);
    std::set<int> known;
    for (size_t k = 1; k < origin_.size() && k < records.size(); ++k)
        if (ValueOrigin::act(fact(origin_[k]), ValueOrigin::Road::Save) != ValueOrigin::Act::KeepFiles)
            known.insert(records[k].begin(), records[k].end());
    QStringList& data = form1().dbdata;
    for (size_t k = 1; k < origin_.size() && k < records.size(); ++k) {
        if (ValueOrigin::act(fact(origin_[k]), ValueOrigin::Road::Save) != ValueOrigin::Act::KeepFiles)
            continue;
        for (int r : records[k])
            if (!known.count(r) && r >= 1 && r <= data.size())
                data[r - 1] = held.value(r - 1);
    }
}

void DataSetPattern::markUnstored(Unstored why)
{
    if (!pressUnstored() || why == Unstored::FileError)
        unstored_ = why;
    unstoredTie_.make({moment::kJob, moment::kBoardFile});
}

bool DataSetPattern::asksAtClose(bool changedSet) const
{
    // A refused close asks nothing: the close carried out once the
    // refresh's exchange has ended asks, as a second press would ask again.
    if (closeDeferred_)
        return false;
    if (pressUnstored() && unstored_ == Unstored::FileError)
        return true;
    return changedSet && (form1().online != 1 || pressUnstored());
}

QString DataSetPattern::withheldText(const QString& refusal)
{
    // A set the board file keeps no records of has nothing to store.
    if (!jobstore::memberForWindow(name()))
        return refusal;
    changed();
    QString text = refusal;
    if (!text.endsWith(u'.'))
        text += u'.';
    text += QStringLiteral(" Nothing Was Stored In The Board File");
    text += dirtyflg ? QStringLiteral(": Your Changes Stay In This Window, And Exit Asks Whether To Save Them.")
                     : QStringLiteral(".");
    return text;
}

bool DataSetPattern::askToSave()
{
    return Dialogs::message(QStringLiteral("Would You Like To Save Your Changes ?"), MsgButtons::YesNo,
                            MsgIcon::Question) == Answer::Yes;
}

bool DataSetPattern::closeWaitsForRefresh()
{
    closeDeferred_ = closeWaitsForTheRead(*this);
    return closeDeferred_;
}

void DataSetPattern::askForUnstored()
{
    if (!pressUnstored())
        return;
    if (editsLiveInControls())
        takeInControls();
    dbload();
    changed();
    if (asksAtClose(dirtyflg) && askToSave())
        storeInBoardFile();
}

void DataSetPattern::exit_Click()
{
    if (!checksOnExit()) {
        unload(UnloadMode::Code);
        return;
    }
    if (idiotproof()) {
        dbload();
        unload(UnloadMode::Code);
    }
    errflg = 0;
}

bool DataSetPattern::Form_QueryUnload(UnloadMode)
{
    // The close step processes events; a second close meanwhile waits for it.
    if (closing_)
        return false;
    // The send of the press still goes out: the window goes out of view and
    // closes once the send is done.
    if (sending_) {
        closedWhileSending_ = true;
        hide();
        return false;
    }
    userMoved();
    closing_ = true;
    closeDeferred_ = false;
    const bool close = closeStep();
    closeDeferred_ = false;
    closing_ = false;
    // What the close did not store goes with the window.
    if (close)
        unstored_ = Unstored::No;
    return close;
}

bool DataSetPattern::closeStep()
{
    Form1& f = form1();
    // A refresh reading the window keeps it open until its exchange has
    // ended; the rest of the step runs all the same.
    const bool refuse = refusesCloseDuringRefresh() && closeWaitsForRefresh();
    if (editsLiveInControls())
        takeInControls();
    display();
    tvx::doEvents();
    dbload();
    changed();
    // Offline, or after a Send that stored nothing, the changes live only
    // in the window: the user decides.
    if (asksAtClose(dirtyflg) && askToSave())
        storeInBoardFile();
    f.udstop = true;
    return !refuse;
}

} // namespace tvx
