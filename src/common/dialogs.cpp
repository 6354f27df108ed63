#include "common/dialogs.h"

#include "common/command.h"
#include "common/ending.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>

#include <optional>

namespace tvx {

namespace {
struct Queued {
    std::optional<Answer> answer; // none: closed without a button
    std::function<void()> whileUp;
};
struct State {
    bool scripted = false;
    std::deque<Queued> answers;
    std::deque<QString> files;
    std::vector<ShownDialog> shown;
    int beeps = 0;
    int open = 0; // boxes and file dialogs waiting for the user
    QPointer<QWidget> parent;
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> afterBoxes;
};

State& st()
{
    static State s;
    return s;
}

QWidget* parentWidget()
{
    if (st().parent)
        return st().parent;
    return QApplication::activeWindow();
}

QString defaultTitle()
{
    const QString n = QCoreApplication::applicationName();
    return n.isEmpty() ? QStringLiteral("Tolvanex") : n;
}

Answer firstButton(MsgButtons b)
{
    switch (b) {
    case MsgButtons::Ok:
    case MsgButtons::OkCancel: return Answer::Ok;
    case MsgButtons::YesNo:
    case MsgButtons::YesNoCancel:
    case MsgButtons::YesNoIgnoreCancel: return Answer::Yes;
    case MsgButtons::RetryCancel: return Answer::Retry;
    case MsgButtons::AbortRetryIgnore: return Answer::Abort;
    }
    return Answer::Ok;
}

// The answer of a box closed without pressing a button.
Answer closedAnswer(MsgButtons b)
{
    switch (b) {
    case MsgButtons::Ok: return Answer::Ok;
    case MsgButtons::YesNo: return Answer::No;
    default: return Answer::Cancel;
    }
}

// What waits for the end of the questions: run once the code that asked
// the last one has returned to its event loop, which is when this object,
// deleted later from that code, is deleted.
class AfterAsker : public QObject {
public:
    explicit AfterAsker(std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting)
        : waiting_(std::move(waiting))
    {
    }
    ~AfterAsker() override
    {
        for (auto& [context, fn] : waiting_)
            if (context)
                QMetaObject::invokeMethod(context.data(), std::move(fn), Qt::QueuedConnection);
    }

private:
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting_;
};

// A queued Enter: no answer a box offers, so it stands for its default.
constexpr auto kEnter = static_cast<Answer>(-1);

QMessageBox::StandardButton standardOf(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::Ok;
    case Answer::Cancel: return QMessageBox::Cancel;
    case Answer::Yes: return QMessageBox::Yes;
    case Answer::No: return QMessageBox::No;
    case Answer::Retry: return QMessageBox::Retry;
    case Answer::Abort: return QMessageBox::Abort;
    case Answer::Ignore: return QMessageBox::Ignore;
    }
    return QMessageBox::NoButton;
}

// Marks a box or file dialog as open for as long as it waits.
struct OpenBox {
    OpenBox() { ++st().open; }
    ~OpenBox()
    {
        if (--st().open > 0)
            return;
        command::kick(); // what the box held back may run now
        // The caller goes on with the answer first, to its end.
        if (!st().afterBoxes.empty()) {
            auto* after = new AfterAsker(std::move(st().afterBoxes));
            st().afterBoxes.clear();
            after->deleteLater();
        }
    }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;
};

QString takeFile(ShownDialog::Kind kind, const QString& title, const QString& filter)
{
    ShownDialog d;
    d.kind = kind;
    d.title = title;
    d.text = filter;
    QString result;
    if (!st().files.empty()) {
        result = st().files.front();
        st().files.pop_front();
    }
    d.answer = result;
    st().shown.push_back(d);
    return result;
}
} // namespace

QString answerName(Answer a)
{
    switch (a) {
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Cancel");
    case Answer::Yes: return QStringLiteral("Yes");
    case Answer::No: return QStringLiteral("No");
    case Answer::Retry: return QStringLiteral("Retry");
    case Answer::Abort: return QStringLiteral("Abort");
    case Answer::Ignore: return QStringLiteral("Ignore");
    }
    return {};
}

namespace {
// A message box that tells a close without a button (Esc, the title bar's
// X) from a press of its Cancel or No, which Qt's box takes it for.
class Box : public QMessageBox {
public:
    Box(QWidget* parent, bool tellsClose) : QMessageBox(parent), tellsClose_(tellsClose) {}
    bool closed() const { return closed_; }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (tellsClose_ && e->matches(QKeySequence::Cancel)) {
            closed_ = true;
            done(-1);
            return;
        }
        QMessageBox::keyPressEvent(e);
    }
    // Only a close of the window comes here: a button's own close is not
    // sent as a close event.
    void closeEvent(QCloseEvent* e) override
    {
        if (!tellsClose_) {
            QMessageBox::closeEvent(e);
            return;
        }
        closed_ = true;
        e->accept();
        done(-1);
    }

private:
    bool tellsClose_;
    bool closed_ = false;
};

// The box; ifClosed: what a box closed without a button answers (by
// default what Qt's box takes the close for).
Answer showBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
               std::optional<Answer> ifClosed, std::optional<Answer> byDefault = std::nullopt)
{
    const Answer closedAs = ifClosed.value_or(closedAnswer(buttons));
    const Answer enter = byDefault.value_or(firstButton(buttons));
    const QString t = title.isEmpty() ? defaultTitle() : title;
    // Nothing more is shown once the program is ending: the box counts as
    // closed without an answer.
    if (programEnding())
        return closedAs;
    if (st().scripted) {
        // Unqueued, the first button answers (what a test leaves open);
        // a queued Enter presses the default button.
        Queued q{firstButton(buttons), {}};
        if (!st().answers.empty()) {
            q = std::move(st().answers.front());
            st().answers.pop_front();
        }
        if (q.whileUp) {
            OpenBox open;
            q.whileUp();
        }
        std::optional<Answer> a = q.answer;
        if (a == kEnter)
            a = enter;
        const Answer taken = a.value_or(closedAs);
        ShownDialog d{ShownDialog::Message, text, t, icon, buttons, a ? answerName(taken) : QStringLiteral("closed")};
        d.defaultButton = answerName(enter);
        st().shown.push_back(d);
        return taken;
    }

    Box box(parentWidget(), ifClosed.has_value());
    box.setWindowTitle(t);
    box.setText(text);
    switch (icon) {
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    }
    QMessageBox::StandardButtons sb;
    switch (buttons) {
    case MsgButtons::Ok: sb = QMessageBox::Ok; break;
    case MsgButtons::OkCancel: sb = QMessageBox::Ok | QMessageBox::Cancel; break;
    case MsgButtons::YesNo: sb = QMessageBox::Yes | QMessageBox::No; break;
    case MsgButtons::YesNoCancel: sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case MsgButtons::YesNoIgnoreCancel:
        sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Ignore | QMessageBox::Cancel;
        break;
    case MsgButtons::RetryCancel: sb = QMessageBox::Retry | QMessageBox::Cancel; break;
    case MsgButtons::AbortRetryIgnore: sb = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
    }
    box.setStandardButtons(sb);
    if (byDefault)
        box.setDefaultButton(standardOf(*byDefault));
    int r = 0;
    {
        OpenBox open;
        r = box.exec();
    }
    Answer a;
    // Closed, or left by the program's end, with no button pressed (a
    // plain message takes a close as Qt's box does).
    const bool closed = ifClosed && (box.closed() || !box.clickedButton() || programEnding());
    switch (closed ? -1 : r) {
    case QMessageBox::Ok: a = Answer::Ok; break;
    case QMessageBox::Yes: a = Answer::Yes; break;
    case QMessageBox::No: a = Answer::No; break;
    case QMessageBox::Cancel: a = Answer::Cancel; break;
    case QMessageBox::Retry: a = Answer::Retry; break;
    case QMessageBox::Abort: a = Answer::Abort; break;
    case QMessageBox::Ignore: a = Answer::Ignore; break;
    default: a = closedAs; break;
    }
    ShownDialog d{ShownDialog::Message, text, t, icon, buttons, closed ? QStringLiteral("closed") : answerName(a)};
    d.defaultButton = answerName(enter);
    st().shown.push_back(d);
    return a;
}
} // namespace

Answer Dialogs::message(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title)
{
    return showBox(text, buttons, icon, title, std::nullopt);
}

Answer Dialogs::ask(const QString& text, MsgButtons buttons, MsgIcon icon, Answer ifClosed, const QString& title)
{
    return showBox(text, buttons, icon, title, ifClosed);
}

Answer Dialogs::askSafe(const QString& text, MsgButtons buttons, MsgIcon icon, Answer safe, const QString& title)
{
    return showBox(text, buttons, icon, title, safe, safe);
}

void Dialogs::beep()
{
    ++st().beeps;
    st().shown.push_back({ShownDialog::Beep, {}, {}, MsgIcon::None, MsgButtons::Ok, {}});
    if (!st().scripted)
        QApplication::beep();
}

QString Dialogs::openFile(const QString& title, const QString& filter, const QString& dir, const QString& preset)
{
    if (st().scripted)
        return takeFile(ShownDialog::OpenFile, title, filter);
    QString start = dir;
    if (!preset.isEmpty())
        start = dir.isEmpty() ? preset : dir + QLatin1Char('/') + preset;
    QString f;
    {
        OpenBox open;
        f = QFileDialog::getOpenFileName(parentWidget(), title, start, filter);
    }
    st().shown.push_back({ShownDialog::OpenFile, filter, title, MsgIcon::None, MsgButtons::Ok, f});
    return f;
}

QString Dialogs::saveFile(const QString& title, const QString& filter, const QString& dir, const QString& preset,
                          bool askReplace)
{
    if (st().scripted) {
        const QString f = takeFile(ShownDialog::SaveFile, title, filter);
        st().shown.back().asksReplace = askReplace;
        return f;
    }
    QString start = dir;
    if (!preset.isEmpty())
        start = dir.isEmpty() ? preset : dir + QLatin1Char('/') + preset;
    // The dialog itself asks before replacing an existing file, unless the
    // caller does.
    QString f;
    {
        OpenBox open;
        f = QFileDialog::getSaveFileName(parentWidget(), title, start, filter, nullptr,
                                         askReplace ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
    }
    st().shown.push_back({ShownDialog::SaveFile, filter, title, MsgIcon::None, MsgButtons::Ok, f, askReplace});
    return f;
}

QString Dialogs::directory(const QString& title, const QString& dir)
{
    if (st().scripted)
        return takeFile(ShownDialog::Directory, title, {});
    QString f;
    {
        OpenBox open;
        f = QFileDialog::getExistingDirectory(parentWidget(), title, dir);
    }
    st().shown.push_back({ShownDialog::Directory, {}, title, MsgIcon::None, MsgButtons::Ok, f});
    return f;
}

void Dialogs::setParent(QWidget* parent) { st().parent = parent; }
bool Dialogs::boxOpen() { return st().open > 0; }
void Dialogs::setScripted(bool on) { st().scripted = on; }
bool Dialogs::scripted() { return st().scripted; }
void Dialogs::afterQuestion(QObject* context, std::function<void()> fn)
{
    if (st().open > 0)
        st().afterBoxes.emplace_back(context, std::move(fn));
    else
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
}

void Dialogs::queueAnswer(Answer a) { st().answers.push_back({a, {}}); }
void Dialogs::queueAnswer(Answer a, std::function<void()> whileUp) { st().answers.push_back({a, std::move(whileUp)}); }
void Dialogs::queueClosed() { st().answers.push_back({std::nullopt, {}}); }
void Dialogs::queueEnter() { st().answers.push_back({kEnter, {}}); }
void Dialogs::queueFile(const QString& path) { st().files.push_back(path); }
const std::vector<ShownDialog>& Dialogs::shown() { return st().shown; }

QStringList Dialogs::shownTexts()
{
    QStringList out;
    for (const auto& d : st().shown)
        if (d.kind == ShownDialog::Message)
            out << d.text;
    return out;
}

int Dialogs::beeps() { return st().beeps; }

void Dialogs::clear()
{
    st().answers.clear();
    st().files.clear();
    st().shown.clear();
    st().beeps = 0;
}

} // namespace tvx
