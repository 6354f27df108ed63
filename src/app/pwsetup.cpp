#include "app/pwsetup.h"

#include "app/sitefiles.h"

#include "app/form1.h"
#include "app/login.h"
#include "app/passwordhash.h"
#include "common/cp1252.h"
#include "common/dialogs.h"
#include "common/fileerror.h"
#include "common/numtext.h"
#include "common/programfolder.h"
#include "common/recordfile.h"
#include "common/userfile.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tvx {

namespace {

const char* const kLevelLabels[Pwsetup::kPasswordCount] = {"Level 0", "Level 1", "Level 2",
                                                           "Level 3", "Level 4", "Meter Reset"};

// Masked boxes show every typed character as '*'.
const char* const kMaskStyle = "QLineEdit { lineedit-password-character: 42; }";

// What a box holds while its level keeps the stored password: the same text
// for every stored password, whatever its length, made of characters no
// keyboard types.
const QChar kMaskChar(0xF8FF);
const QString kStoredMask(8, kMaskChar);

// Why the first start could not make the password file: what its read
// then reports in place of the missing file.
FileError& firstStartFailure()
{
    static FileError e;
    return e;
}

void reportFileError(const FileError& e)
{
    Dialogs::message(QStringLiteral("File Creation Error  ") + QString::number(e.number) +
                         QStringLiteral("   ") + e.description,
                     MsgButtons::Ok, MsgIcon::Critical);
}

// One password line as read. A hash line is kept as it is. A line of an
// older file holds the password as typed: blanks before it are skipped, and a
// value that begins with a double quote runs to the next double quote. The
// whole line is one value, commas included.
QString passwordValue(const QString& line)
{
    if (isPasswordHash(line))
        return line;
    qsizetype start = 0;
    while (start < line.size() && (line[start] == u' ' || line[start] == u'\t'))
        ++start;
    QString value = line.mid(start);
    if (value.startsWith(u'"')) {
        const qsizetype close = value.indexOf(u'"', 1);
        value = close < 0 ? value.mid(1) : value.mid(1, close - 1);
    }
    return value;
}

// Selects the whole text of a password box when it gets the focus.
class SelectOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn) {
            if (auto* box = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
        }
        return false;
    }
};

// The password file's seven lines as they stand at its start, and how many
// bytes they take; what follows them is no part of it and stays as it is. A
// file that holds no seventh line end within the first kPasswordFileBytes is
// no password file: it is not read.
bool readPasswordLines(QByteArray& head, FileError* err)
{
    const QString path = Pwsetup::passwordFilePath();
    QByteArray data;
    bool more = false;
    if (!readUserFileHead(path, Pwsetup::kPasswordFileBytes, data, &more, err))
        return false;
    qsizetype end = 0;
    for (int line = 0; line < 7 && end < data.size(); ++line) {
        const qsizetype lf = data.indexOf('\n', end);
        if (lf < 0) {
            end = data.size();
            break;
        }
        end = lf + 1;
    }
    if (more && end == data.size() && !data.endsWith('\n')) {
        const FileError e = tooLargeError(Pwsetup::kPasswordFileBytes);
        noteUnread(path, e);
        if (err)
            *err = e;
        return false;
    }
    head = data.left(end);
    return true;
}

} // namespace

std::function<void()> Pwsetup::saveBoardFile;

FileError Pwsetup::fileUnread()
{
    return unreadError(passwordFilePath());
}

QString Pwsetup::unreadText(const FileError& why)
{
    // Read from a copy a save cut short left beside it, for viewing: its
    // passwords are not the file's.
    if (openedForViewing(passwordFilePath()))
        return QStringLiteral("The Password File ") + passwordFilePath() + QStringLiteral(" Was Opened For Viewing (") +
               why.description +
               QStringLiteral("): Passwords Stay On And No Password Passes. Start The Program Again And Choose What "
                              "It Is To Hold, Or Have A Member Who May Write It Do So");
    return QStringLiteral("The Password File ") + passwordFilePath() + QStringLiteral(" Could Not Be Read (") +
           why.description +
           QStringLiteral("): Passwords Stay On And No Password Passes. Mend The File (Its Owner, Its Mode) "
                          "And Start The Program Again");
}

bool Pwsetup::refuseWhileUnread()
{
    const FileError why = fileUnread();
    if (!why.failed())
        return false;
    Dialogs::message(unreadText(why), MsgButtons::Ok, MsgIcon::Critical);
    return true;
}

Pwsetup::Pwsetup() : Window(QString::fromLatin1(kName)) {}
Pwsetup::~Pwsetup() = default;

QString Pwsetup::passwordFilePath()
{
    return inProgramFolder(QStringLiteral("Kestrix.dll"));
}

bool Pwsetup::writeFirstStartFile(FileError* err)
{
    const QString path = passwordFilePath();
    firstStartFailure() = {};
    if (namePresent(path) || namePresent(sitefiles::siteDirectoryPath()) ||
        namePresent(sitefiles::portSettingsPath()))
        return true;
    // A program folder that could not be made takes no file: the message
    // names the folder, the cause and the way on, not a missing path.
    if (!QFileInfo(programFolder()).isDir() && !prepareProgramFolder()) {
        FileError e = FileError::make(76);
        e.description = QFileInfo(path).fileName() + QStringLiteral(" cannot be made: ") +
                        (programFolderFailure().isEmpty()
                             ? QStringLiteral("the program folder ") + programFolder() + QStringLiteral(" is missing")
                             : programFolderFailure()) +
                        QStringLiteral("; set TOLVANEX_HOME to a folder you may write in");
        firstStartFailure() = e;
        if (err)
            *err = e;
        return false;
    }
    QByteArray data;
    for (int i = 0; i < kPasswordCount; ++i)
        data += "\r\n";
    data += " 0 \r\n";
    // Made as any file of the user's, less the world's bits: every member of
    // a shared program folder's group starts with it.
    FileError e;
    const bool made = writeFileAtomic(path, data, &e, true);
    firstStartFailure() = e;
    if (err)
        *err = e;
    return made;
}

QWidget* Pwsetup::createForm()
{
    auto* form = new QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    form->setWindowTitle(QStringLiteral("Password Setup"));

    auto* frame = new QGroupBox(QStringLiteral("Password Setup"), form);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    auto* focusFilter = new SelectOnFocus(form);
    for (int i = 0; i < kPasswordCount; ++i) {
        auto* label = new QLabel(QString::fromLatin1(kLevelLabels[i]), frame);
        label->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        auto* box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("passwords"));
        box->setProperty("index", i);
        box->setEchoMode(QLineEdit::Password);
        box->setStyleSheet(QString::fromLatin1(kMaskStyle));
        box->setMinimumWidth(180);
        box->installEventFilter(focusFilter);
        QObject::connect(box, &QLineEdit::textChanged, box,
                         [box](const QString& t) { box->setCursorPosition(int(t.size())); });
        // Any edit of the mask starts the box afresh with what was typed.
        QObject::connect(box, &QLineEdit::textEdited, box, [box](const QString& t) {
            if (t.contains(kMaskChar))
                box->setText(QString(t).remove(kMaskChar));
        });
        label->setBuddy(box);
        grid->addWidget(label, i, 0);
        grid->addWidget(box, i, 1);
        boxes_[size_t(i)] = box;
    }
    pwenb_ = new QCheckBox(QStringLiteral("Enable Passwords"), frame);
    pwenb_->setObjectName(QStringLiteral("pwenb"));
    grid->addWidget(pwenb_, kPasswordCount, 1);

    auto* saveall = new QPushButton(QStringLiteral("Save To File"), form);
    saveall->setObjectName(QStringLiteral("saveall"));
    auto* exit = new QPushButton(QStringLiteral("&Exit"), form);
    exit->setObjectName(QStringLiteral("exit"));
    QObject::connect(saveall, &QPushButton::clicked, this, [this] { saveall_Click(); });
    QObject::connect(exit, &QPushButton::clicked, this, [this] { exit_Click(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveall);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(form);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    form->setFixedSize(form->sizeHint());
    return form;
}

void Pwsetup::controlsReleased()
{
    boxes_.fill(nullptr);
    pwenb_ = nullptr;
}

QLineEdit* Pwsetup::passwords(int index)
{
    load();
    return index >= 0 && index < kPasswordCount ? boxes_[size_t(index)] : nullptr;
}

QCheckBox* Pwsetup::pwenb()
{
    load();
    return pwenb_;
}

bool Pwsetup::pwenbTicked()
{
    return pwenb()->isChecked();
}

void Pwsetup::pwdbopen()
{
    load();
    QByteArray data;
    FileError readError;
    if (!readPasswordLines(data, &readError)) {
        // A missing file is named with its path, after the system's words;
        // one the first start could not make, by why it could not.
        // A file whose program folder could not be made is missing too; a
        // path not found under a folder that is there (a link to a share
        // not mounted) is a file that cannot be read.
        const bool missing = readError.number == 53 ||
                             (readError.number == 76 && !QFileInfo(programFolder()).isDir());
        if (missing && firstStartFailure().failed())
            reportFileError(firstStartFailure());
        else if (readError.number == 53)
            reportFileError(FileError::onFile(readError, passwordFilePath()));
        else
            reportFileError(readError);
        // A missing file leaves everything as it was (passwords off at a
        // first start). One that is there and could not be read turns
        // nothing off: passwords count as on, and none passes.
        if (!missing) {
            form1().passwordenb = 1;
            pwenb_->setChecked(true);
        }
        return;
    }

    QStringList lines = fromCp1252(data).split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the line end of the last line
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Values past the end of a short file keep what they held.
    for (int i = 0; i < int(stored_.size()) && i < lines.size(); ++i)
        stored_[size_t(i)] = i < kPasswordCount ? passwordValue(lines[i]) : lines[i];

    showStored();

    const double enable = numval(stored_[6]);
    const auto enableByte = toByte(enable);
    if (!enableByte) {
        reportFileError(FileError{6, QStringLiteral("Overflow")});
        return;
    }
    form1().passwordenb = *enableByte;
    pwenb_->setChecked(enable == 1.0);
}

void Pwsetup::showStored()
{
    for (int i = 0; i < kPasswordCount; ++i) {
        if (stored_[size_t(i)].isEmpty())
            boxes_[size_t(i)]->clear();
        else
            boxes_[size_t(i)]->setText(kStoredMask);
    }
}

bool Pwsetup::keepsStored(int index) const
{
    return boxes_[size_t(index)]->text() == kStoredMask;
}

bool Pwsetup::pwdbload()
{
    load();
    // The file as it stands now: one that is there and cannot be read is
    // not written over.
    QByteArray oldLines;
    FileError e;
    if (namePresent(passwordFilePath()) && !readPasswordLines(oldLines, &e) && e.number != 53) {
        reportFileError(e);
        return false;
    }
    // Passwords on without a level-4 password would shut everyone out of
    // this window for good.
    if (pwenb_->isChecked() && boxes_[4]->text().isEmpty()) {
        Dialogs::message(QString::fromLatin1(kLevel4First));
        return false;
    }
    // A box left as the mask keeps its stored password, an emptied box
    // leaves its level without one, a typed box stores the new password.
    std::array<QString, 7> lines;
    for (int i = 0; i < kPasswordCount; ++i) {
        const QString typed = boxes_[size_t(i)]->text();
        const QString& kept = stored_[size_t(i)];
        if (!keepsStored(i))
            lines[size_t(i)] = typed.isEmpty() ? QString() : hashPassword(typed);
        else if (kept.isEmpty() || isPasswordHash(kept))
            lines[size_t(i)] = kept;
        else
            lines[size_t(i)] = hashPassword(kept); // an older file's clear text
    }
    lines[6] = pwenb_->isChecked() ? QStringLiteral(" 1 ") : QStringLiteral(" 0 ");

    QByteArray data;
    for (const QString& line : lines)
        data += toCp1252(line) + "\r\n";

    // Written whole: a failed write (a full disk) leaves the old file as it
    // was. The file keeps its owner, group and mode; a new one is made
    // without the world's bits. What the file holds past its seven lines
    // follows them as it was.
    if (!writeFileOverHead(passwordFilePath(), data, oldLines.size(), &e, true)) {
        reportFileError(e.failed() ? e : FileError::make(75));
        return false;
    }
    // The stored values follow the file, so a second save keeps what was
    // saved; no typed password stays on screen.
    stored_ = lines;
    showStored();
    return true;
}

bool Pwsetup::matches(const QString& typed, int index) const
{
    const QString& stored = stored_[size_t(index)];
    if (stored.isEmpty())
        return false;
    if (isPasswordHash(stored))
        return verifyPassword(typed, stored);
    return typed == stored;
}

void Pwsetup::passwordcheck()
{
    loginflg = false;
    Login& lg = login();
    const QString typed = lg.epassword()->text();
    // Values of a file that could not be read since are not trusted.
    if (!typed.isEmpty() && !fileUnread().failed()) {
        if (logintype == 0) {
            loginflg = matches(typed, 4);
        } else if (logintype == 1) {
            // The first matching level wins when two levels share a password.
            for (int i = 0; i < kPasswordCount; ++i) {
                if (matches(typed, i)) {
                    form1().pwlevel = std::uint8_t(i);
                    loginflg = true;
                    break;
                }
            }
        }
    }
    if (loginflg)
        lg.hide();
}

void Pwsetup::openFromMenu(Window* owner)
{
    logintype = 0;
    pwdbopen();
    if (refuseWhileUnread())
        return;
    if (form1().passwordenb != 1) {
        showModal(owner);
        return;
    }
    login().showModal(owner);
}

void Pwsetup::saveall_Click()
{
    if (!pwdbload())
        return;
    if (saveBoardFile)
        saveBoardFile();
}

void Pwsetup::exit_Click()
{
    unload();
}

} // namespace tvx
