/*
 * Builds the password dialog and handles its two buttons. Login (or Enter) rereads the password
 * file through pwsetup and checks the typed text. On success it either shows the password set-up
 * window modal (logintype 0) or calls the registered connection-window hook (logintype 1), then
 * unloads. The widgets are made again on each load, so epassword_ is cleared when the controls are
 * released and its accessor loads the window first.
 */
#include "app/login.h"

#include "app/keyfilter.h"
#include "app/pwsetup.h"
#include "common/dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

std::function<void(Window* owner)> Login::showConnectionWindow;

Login::Login() : Window(QString::fromLatin1(kName)) {}
Login::~Login() = default;

QWidget* Login::createForm()
{
    auto* form = new QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    form->setWindowTitle(QStringLiteral("Login"));

    auto* frame = new QGroupBox(form);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* label = new QLabel(QStringLiteral("Enter Password"), frame);
    label->setObjectName(QStringLiteral("Label1"));
    epassword_ = new QLineEdit(frame);
    epassword_->setObjectName(QStringLiteral("epassword"));
    epassword_->setEchoMode(QLineEdit::Password);
    epassword_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    epassword_->setMinimumWidth(200);
    label->setBuddy(epassword_);
    QLineEdit* box = epassword_;
    // Keeps the caret at the end after every change, including text set from code.
    QObject::connect(box, &QLineEdit::textChanged, box,
                     [box](const QString& t) { box->setCursorPosition(int(t.size())); });
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(label);
    frameLayout->addWidget(epassword_);

    auto* blogin = new QPushButton(QStringLiteral("&Login"), form);
    blogin->setObjectName(QStringLiteral("blogin"));
    auto* exit = new QPushButton(QStringLiteral("Exit"), form);
    exit->setObjectName(QStringLiteral("exit"));
    QObject::connect(blogin, &QPushButton::clicked, this, [this] { blogin_Click(); });
    QObject::connect(exit, &QPushButton::clicked, this, [this] { exit_Click(); });

    // Enter in the password box or on the window itself presses "&Login".
    auto* keys = new KeyFilter(form, [blogin](QObject*, QKeyEvent* e) {
        // Returning false lets every other key reach its widget; true stops Enter once the click
        // has run.
        if (!isEnterKey(e))
            return false;
        blogin->click();
        return true;
    });
    form->installEventFilter(keys);
    // Installed on both, so Enter is caught whether the form or the password box gets the key
    // event.
    epassword_->installEventFilter(keys);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(blogin);
    buttons->addStretch();
    buttons->addWidget(exit);
    auto* layout = new QVBoxLayout(form);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // Fixes the dialog at the size its layout prefers, so it cannot be resized.
    form->setFixedSize(form->sizeHint());
    epassword_->setFocus();
    return form;
}

void Login::controlsReleased()
{
    epassword_ = nullptr;
}

QLineEdit* Login::epassword()
{
    load();
    return epassword_;
}

void Login::blogin_Click()
{
    Pwsetup& pw = pwsetup();
    pw.pwdbopen(); // the file is read again before every attempt
    // A logintype other than 0 or 1 matches neither branch: the press does nothing and the window
    // stays.
    if (pw.logintype == 0) {
        pw.passwordcheck();
        if (!pw.loginflg) {
            Dialogs::beep(); // the typed text stays for another try
            return;
        }
        pw.showModal(this);
        unload();
    } else if (pw.logintype == 1) {
        pw.passwordcheck();
        if (!pw.loginflg) {
            Dialogs::beep();
            return;
        }
        if (showConnectionWindow)
            showConnectionWindow(this);
        unload();
    }
}

void Login::exit_Click()
{
    unload();
}

} // namespace tvx
