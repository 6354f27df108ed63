/*
 * Runs the logic window: a fixed-size dialog with two text boxes, the program and global buttons
 * and two mode boxes. Each board operation runs through operation(), which holds the link for its
 * whole run. Inside it, logic::LogicSession calls back into exchange() for every frame it sends.
 * The session reports new text through showTexts() and messages through showMessage(). The widget
 * pointers in Ui are made anew by createForm() and dropped by controlsReleased(), so the accessors
 * call load() before handing a control out.
 */
#include "screens/blogic.h"

#include "app/form1.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QGroupBox>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>

#include <algorithm>
#include <vector>

namespace tvx {

namespace {
// Twips to pixels (15 twips a pixel).
constexpr int px(int twips)
{
    // Integer division truncates: px(6975) is 465 and px(255) is 17.
    return twips / 15;
}
} // namespace

// Raw pointers into the dialog's own widget tree; shownLine and shownData let showText skip an
// unchanged text or append only its new tail.
struct Blogic::Ui {
    QPlainTextEdit* currentline = nullptr;
    QPlainTextEdit* compiledat = nullptr;
    QCheckBox* bmode = nullptr;
    QCheckBox* gmode = nullptr;
    QString shownLine; // the texts last shown in the two boxes
    QString shownData;
};

// The session's exchange callback captures this and sends through txd_ and rxd_, members declared
// before session_ and so built before it.
Blogic::Blogic()
    : Window(QString::fromLatin1(kName)),
      session_([this](int cmd, const std::vector<std::uint8_t>& data, int reccount) {
          return exchange(cmd, data, reccount);
      })
{
    session_.textChanged = [this] { showTexts(); };
    session_.message = [this](const QString& text, bool critical) { showMessage(text, critical); };
}

// Deletes only the pointer struct; the widgets belong to the dialog.
Blogic::~Blogic()
{
    delete ui_;
}

QWidget* Blogic::createForm()
{
    auto* d = new QDialog;
    d->setWindowTitle(QStringLiteral("Zentrova Logic"));
    // A form built again after its controls were released gets a fresh Ui, so old shown texts
    // never suppress a display.
    delete ui_;
    ui_ = new Ui;
    Ui& u = *ui_;

    auto* frame = new QGroupBox(QStringLiteral("Compiler Options"), d);
    frame->setGeometry(px(120), px(240), px(6975), px(5535));
    u.currentline = new QPlainTextEdit(frame);
    u.currentline->setObjectName(QStringLiteral("currentline"));
    u.currentline->setGeometry(px(120), px(300), px(6735), px(2355));
    u.compiledat = new QPlainTextEdit(frame);
    u.compiledat->setObjectName(QStringLiteral("compiledat"));
    // The second box starts at 300 + 2355 + 240 = 2895 twips, 240 twips below the first.
    u.compiledat->setGeometry(px(120), px(300 + 2355 + 240), px(6735), px(2235));

    // The buttons and boxes of the right-hand column are as wide as the
    // widest caption needs; the window grows with them.
    std::vector<QWidget*> column;
    // Only widgets at x 7200 join the right-hand column that is widened below; Print at 3120 keeps
    // its width.
    const auto place = [&column](QWidget* w, int x, int y, int width, int height) {
        w->setGeometry(px(x), px(y), px(width), px(height));
        if (x == 7200)
            column.push_back(w);
    };
    auto button = [&](const char* name, const char* caption, int x, int y, void (Blogic::*click)()) {
        auto* b = new QPushButton(QString::fromLatin1(caption), d);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        place(b, x, y, 1575, 375);
        // What talks to the board waits for the line; the editor, printing
        // and Exit act at once.
        const bool talks = click != &Blogic::notep_Click && click != &Blogic::pdata_Click &&
                           click != &Blogic::exitall_Click;
        if (talks)
            command::connectPress(b, this, [this, click] { (this->*click)(); });
        else
            connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
        return b;
    };
    button("notep", "Edit Program", 7200, 360, &Blogic::notep_Click);
    button("view_logic", "View Program", 7200, 840, &Blogic::view_logic_Click);
    button("clrprogram", "Clear Program", 7200, 1320, &Blogic::clrprogram_Click);
    button("compile", "Compile Program", 7200, 1800, &Blogic::compile_Click);
    button("clrglobal", "Clear Global ", 7200, 3840, &Blogic::clrglobal_Click);
    button("view_global", "View Global", 7200, 4320, &Blogic::view_global_Click);
    button("compileglobal", "Compile Global", 7200, 4800, &Blogic::compileglobal_Click);
    button("pdata", "&Print", 3120, 6120, &Blogic::pdata_Click);
    QPushButton* exitall = button("exitall", "&Exit", 7200, 6120, &Blogic::exitall_Click);
    exitall->setToolTip(QStringLiteral("Exit "));
    exitall->setStyleSheet(QStringLiteral("background-color: #e0e0e0;"));

    auto box = [&](const char* name, int y) {
        auto* c = new QCheckBox(QStringLiteral("Extended Mode"), d);
        c->setObjectName(QString::fromLatin1(name));
        place(c, 7200, y, 1575, 255);
        return c;
    };
    u.bmode = box("bmode", 2400);
    u.gmode = box("gmode", 5400);
    // Example: with a base of px(1575) = 105 and a widest caption hint of 120, every column widget
    // becomes 120 wide and the window 480 + 120 + 9 = 609 wide, above the 594 minimum.
    int width = px(1575);
    for (QWidget* w : column)
        width = std::max(width, w->sizeHint().width());
    for (QWidget* w : column)
        w->resize(width, w->height());
    d->setFixedSize(std::max(px(8910), px(7200) + width + px(135)), px(6615));
    return d;
}

void Blogic::Form_Load()
{
    // The periodic refresh pauses while the window is open.
    form1().udstop = false;
}

bool Blogic::Form_QueryUnload(UnloadMode)
{
    // The window stays open while one of its operations exchanges with the
    // board: the result is shown here, never after the window has gone.
    if (running_) {
        Dialogs::beep();
        return false;
    }
    // Reached only when no operation runs, so the refresh never resumes under an exchange.
    form1().udstop = true;
    return true;
}

void Blogic::operation(const std::function<void()>& run)
{
    // One operation at a time: a press while one runs would only find the
    // link taken.
    if (running_) {
        Dialogs::beep();
        return;
    }
    // The rollback and the hold are released in reverse order when run() returns, and also if it
    // throws, so running_ never stays set.
    const QScopedValueRollback<bool> running(running_, true);
    // Nothing of the polls comes between the operation's frames.
    const Form6::Hold hold(form6());
    run();
}

// The widgets are gone, so the Ui pointers would dangle; showTexts() checks for null.
void Blogic::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

QPlainTextEdit* Blogic::currentline()
{
    // load() comes first so that ui_, made in createForm, is there to dereference.
    load();
    return ui_->currentline;
}
QPlainTextEdit* Blogic::compiledat()
{
    load();
    return ui_->compiledat;
}
QCheckBox* Blogic::bmode()
{
    load();
    return ui_->bmode;
}
QCheckBox* Blogic::gmode()
{
    load();
    return ui_->gmode;
}

logic::ExchangeResult Blogic::exchange(int cmd, const std::vector<std::uint8_t>& data, int reccount)
{
    Form6& link = form6();
    logic::ExchangeResult r;
    // A request the link will not put on the line at all.
    r.attempted = !(link.flush == 1 || form1().woffline || link.busy());
    // The header takes txd_[0] to txd_[4]; the payload is copied from index 5 on.
    frameHeader().header(txd_, cmd, static_cast<int>(data.size()), reccount);
    for (std::size_t i = 0; i < data.size(); ++i)
        txd_[static_cast<int>(i) + 5] = data[i];
    link.sendit(txd_);
    link.receive(rxd_);
    r.ok = !link.failed();
    // The reply skips rxd_[0] and is capped by both reccount and what arrived. Example: reccount
    // 10 with 6 bytes received gives n = 5, bytes 1 to 5.
    const int n = std::min<int>(reccount, static_cast<int>(rxd_.size()) - 1);
    r.reply.assign(rxd_.begin() + 1, rxd_.begin() + 1 + n);
    return r;
}

namespace {
// Shows text in a box; text that only grew since it was last shown is
// appended, so that a long listing is not laid out again at every line.
void showText(QPlainTextEdit* box, QString& shown, const QString& text)
{
    if (shown == text)
        return;
    // Appending needs the old text to end on a whole line break. A shown text ending in '\r' would
    // leave that '\r' apart from the '\n' that starts the tail, and the replace below would miss
    // the pair.
    if (!shown.isEmpty() && text.startsWith(shown) && !shown.endsWith(QLatin1Char('\r'))) {
        QTextCursor c(box->document());
        c.movePosition(QTextCursor::End);
        c.insertText(text.mid(shown.size()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    } else {
        // Any other change, such as a cleared or rewritten text, is laid out whole.
        box->setPlainText(text);
    }
    shown = text;
}
} // namespace

void Blogic::showTexts()
{
    // While the controls are released the session keeps its texts, and the next showing catches
    // up.
    if (!ui_)
        return;
    showText(ui_->currentline, ui_->shownLine, session_.currentline);
    showText(ui_->compiledat, ui_->shownData, session_.compiledat);
}

void Blogic::showMessage(const QString& text, bool critical)
{
    Dialogs::message(text, MsgButtons::Ok, critical ? MsgIcon::Critical : MsgIcon::Information);
}

QString Blogic::chooseFile()
{
    const QString path = Dialogs::openFile(QStringLiteral("Open File"), QStringLiteral("KVL 100(*.txt)"), {},
                                           QStringLiteral("*.txt"));
    // An empty path, from a cancelled dialog, gets the message and compiles nothing.
    if (path.isEmpty())
        Dialogs::message(QStringLiteral("Bad Filname"), MsgButtons::Ok, MsgIcon::Critical);
    return path;
}

void Blogic::compileFile(QCheckBox* mode, void (logic::LogicSession::*compile)(const QString&, bool))
{
    operation([this, mode, compile] {
        // The mode box and the file are read once the operation runs, and the flush flag is
        // cleared before any exchange.
        const bool extended = mode->isChecked();
        form6().flush = 0;
        const QString path = chooseFile();
        if (!path.isEmpty())
            (session_.*compile)(path, extended);
    });
}

void Blogic::compile_Click()
{
    // Program compiles follow the bmode box; global compiles, below, follow gmode.
    compileFile(bmode(), &logic::LogicSession::compileProgramFile);
}

void Blogic::clrprogram_Click()
{
    operation([this] {
        const bool extended = bmode()->isChecked();
        form6().flush = 0;
        session_.clearProgram(extended);
    });
}

void Blogic::view_logic_Click()
{
    // The form is loaded before the exchange, so the boxes exist to receive the listing as it
    // arrives.
    load();
    operation([this] { session_.viewProgram(); });
}

void Blogic::compileglobal_Click()
{
    compileFile(gmode(), &logic::LogicSession::compileGlobalFile);
}

void Blogic::clrglobal_Click()
{
    operation([this] {
        const bool extended = gmode()->isChecked();
        form6().flush = 0;
        session_.clearGlobal(extended);
    });
}

void Blogic::view_global_Click()
{
    load();
    operation([this] {
        const QLocale loc = QLocale::system();
        // The local short date and time are handed to the session with the global read-back.
        session_.viewGlobal(loc.toString(QDate::currentDate(), QLocale::ShortFormat) + QStringLiteral("  ") +
                            loc.toString(QTime::currentTime(), QLocale::ShortFormat));
    });
}

namespace {
// Searched in this order; the first one found on the path is used.
const char* const kEditors[] = {"notepad.exe", "notepad", "gedit", "gnome-text-editor", "kate", "mousepad", "pluma",
                                "xed", "leafpad"};
} // namespace

QStringList Blogic::editorCommand()
{
    const QString configured = qEnvironmentVariable("TOLVANEX_EDITOR").trimmed();
    // Split with shell-style quoting, but no shell runs it.
    if (!configured.isEmpty())
        return QProcess::splitCommand(configured);
    for (const char* name : kEditors) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return {path};
    }
    // An empty list makes editorFailure() name every editor searched.
    return {};
}

QString Blogic::editorFailure(const QStringList& tried)
{
    const QString setting =
        QStringLiteral("Set TOLVANEX_EDITOR to the editor to use (a program and its arguments).");
    if (tried.isEmpty()) {
        QStringList names;
        for (const char* name : kEditors)
            names << QString::fromLatin1(name);
        return QStringLiteral("The text editor could not be started: none of ") + names.join(QStringLiteral(", ")) +
               QStringLiteral(" was found. ") + setting;
    }
    // The wording says whether the failed command came from the setting or from the built-in list.
    const bool configured = !qEnvironmentVariable("TOLVANEX_EDITOR").trimmed().isEmpty();
    return QStringLiteral("The text editor could not be started: \"") + tried.first() + QLatin1Char('"') +
           (configured ? QStringLiteral(", named by TOLVANEX_EDITOR. ") : QStringLiteral(". ")) + setting;
}

void Blogic::notep_Click()
{
    // Started as a program of its own with an argument list, never through
    // a shell, and not waited for.
    const QStringList tried = editorCommand();
    QStringList cmd = tried;
    // takeFirst() leaves only the arguments in cmd, while tried stays whole for the message.
    if (cmd.isEmpty() || !QProcess::startDetached(cmd.takeFirst(), cmd))
        Dialogs::message(editorFailure(tried), MsgButtons::Ok, MsgIcon::Critical);
}

std::function<bool(const QString&)>& Blogic::printer()
{
    // A function-local static returned by reference, so a caller can assign another printer
    // function in place of this one.
    static std::function<bool(const QString&)> print = [](const QString& text) {
        // Without a default printer nothing is printed and false is returned.
        if (QPrinterInfo::defaultPrinter().isNull())
            return false;
        QPrinter p(QPrinterInfo::defaultPrinter());
        QTextDocument doc;
        doc.setPlainText(text);
        doc.print(&p);
        return p.printerState() != QPrinter::Error;
    };
    return print;
}

void Blogic::pdata_Click()
{
    // Prints the program-text box as shown, loading the form first if needed.
    if (!printer()(currentline()->toPlainText()))
        Dialogs::message(QStringLiteral("Printing Failed: no printer took the page."), MsgButtons::Ok,
                         MsgIcon::Critical);
}

} // namespace tvx
