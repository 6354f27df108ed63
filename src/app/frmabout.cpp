/*
 * Builds the about dialog and handles its controls. createForm makes the widgets once and gives
 * each an object name. Form_Load later finds them again by those same names through control<>,
 * fills in the title, version and logo, then fixes the size and centres the dialog, so a renamed
 * object must be renamed in both places. The System Info button runs StartSysInfo, which starts
 * the first program from a fixed list that is found on the PATH, or shows a message. Two hidden
 * check boxes write straight into the main window's state.
 */
#include "app/frmabout.h"

#include "app/form1.h"
#include "app/keyfilter.h"
#include "app/programidentity.h"
#include "common/dialogs.h"
#include "common/programfolder.h"
#include "common/userfile.h"

#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tvx {

namespace {
// StartSysInfo shows this text both when no listed program is found and when starting the one
// found fails.
const char* const kUnavailable = "System Information Is Unavailable At This Time";
}

FrmAbout::FrmAbout() : Window(QString::fromLatin1(kName)) {}
FrmAbout::~FrmAbout() = default;

QWidget* FrmAbout::createForm()
{
    // Fixed dialog without minimise or maximise buttons.
    auto* form =
        new QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                                 Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    // The 64 by 64 size matches the scaling in Form_Load, so the two must change together.
    auto* imgLogo = new QLabel(form);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    imgLogo->setFixedSize(64, 64);

    auto* lblTitle = new QLabel(form);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont big = lblTitle->font();
    // The title font is four points larger than the label's default and bold; for example, a 9
    // point default gives a 13 point title.
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    lblTitle->setFont(big);
    auto* lblVersion = new QLabel(form);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    auto* lblDescription = new QLabel(form);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    lblDescription->setWordWrap(true);

    // Both boxes are hidden, but Form_Load and the click handlers still look them up by the names
    // "Check1" and "versionchk".
    auto* check1 = new QCheckBox(QStringLiteral("Work Offline"), form);
    check1->setObjectName(QStringLiteral("Check1"));
    check1->setHidden(true);
    auto* versionchk = new QCheckBox(QStringLiteral("Version 18 or Greater"), form);
    versionchk->setObjectName(QStringLiteral("versionchk"));
    versionchk->setHidden(true);
    // The handlers are tied to clicked, not toggled, so the setChecked(false) calls in Form_Load
    // do not run them or touch the main window.
    QObject::connect(check1, &QCheckBox::clicked, this, [this] { Check1_Click(); });
    QObject::connect(versionchk, &QCheckBox::clicked, this, [this] { versionchk_Click(); });

    auto* cmdOK = new QPushButton(QStringLiteral("OK"), form);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    auto* cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), form);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    QObject::connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    QObject::connect(cmdSysInfo, &QPushButton::clicked, this, [this] { cmdSysInfo_Click(); });

    // "OK" is the default and the cancel button: Enter and Esc press it,
    // except that Enter on a focused button presses that button.
    auto* keys = new KeyFilter(form, [cmdOK](QObject* target, QKeyEvent* e) {
        // Escape presses OK whatever has the focus, which unloads the dialog.
        if (e->key() == Qt::Key_Escape) {
            cmdOK->click();
            return true;
        }
        // Keys other than Escape and Enter are passed on unhandled.
        if (!isEnterKey(e))
            return false;
        // Enter on a focused push button clicks that button; for example, Enter while System Info
        // has the focus starts the system-information program. Enter anywhere else presses OK.
        if (auto* b = qobject_cast<QPushButton*>(target))
            b->click();
        else
            cmdOK->click();
        return true;
    });
    // The filter is installed on both buttons as well as the form, so key events sent to a focused
    // button reach the handler.
    form->installEventFilter(keys);
    cmdOK->installEventFilter(keys);
    cmdSysInfo->installEventFilter(keys);

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addWidget(lblDescription);
    text->addWidget(check1);
    text->addWidget(versionchk);
    text->addStretch();
    // The logo keeps to the top left, the text column takes any extra width, and the leading
    // stretch pushes the buttons to the right.
    auto* top = new QHBoxLayout;
    top->addWidget(imgLogo, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    auto* layout = new QVBoxLayout(form);
    layout->addLayout(top);
    layout->addSpacing(16);
    layout->addLayout(buttons);
    return form;
}

void FrmAbout::Form_Load()
{
    QWidget* f = form();
    f->setWindowTitle(QStringLiteral("About ") + identity::title());
    control<QLabel>(QStringLiteral("lblTitle"))->setText(identity::title());
    control<QLabel>(QStringLiteral("lblVersion"))->setText(identity::versionText());
    // Both boxes start unchecked on each load. Because setChecked does not emit clicked, this
    // leaves the main window's state as it was.
    control<QCheckBox>(QStringLiteral("Check1"))->setChecked(false);
    control<QCheckBox>(QStringLiteral("versionchk"))->setChecked(false);

    const QPixmap logo = readUserPicture(inProgramFolder(QStringLiteral("icon.png")));
    // When the picture comes back null, the logo label stays empty and the rest of the dialog is
    // unchanged.
    if (!logo.isNull())
        control<QLabel>(QStringLiteral("imgLogo"))
            ->setPixmap(logo.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // The width is at least 360 and the height follows the size hint; a 300 by 180 hint gives 360
    // by 180, while 420 by 200 stays as it is. The size is fixed, so the dialog cannot be resized.
    f->setFixedSize(f->sizeHint().expandedTo(QSize(360, 0)));
    // The dialog is centred in the primary screen's available area; with no primary screen it
    // stays where it was placed.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = f->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        f->move(r.topLeft());
    }
}

void FrmAbout::cmdOK_Click()
{
    unload();
}

void FrmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

QStringList FrmAbout::sysInfoPrograms()
{
    // The list is in order of preference; findSysInfoProgram returns the first one it finds.
    return {QStringLiteral("hardinfo"),
            QStringLiteral("hardinfo2"),
            QStringLiteral("gnome-system-monitor"),
            QStringLiteral("plasma-systemmonitor"),
            QStringLiteral("ksysguard"),
            QStringLiteral("mate-system-monitor"),
            QStringLiteral("xfce4-taskmanager")};
}

QString FrmAbout::findSysInfoProgram()
{
    for (const QString& name : sysInfoPrograms()) {
        // findExecutable searches the PATH and returns an empty string when the name is not found
        // there.
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

bool FrmAbout::StartSysInfo()
{
    const QString program = findSysInfoProgram();
    // Started as a program of its own, with no shell between, and not waited
    // for.
    if (program.isEmpty() || !QProcess::startDetached(program, {})) {
        // Both failure cases end here and return false, so callers cannot tell a missing program
        // from one that failed to start.
        Dialogs::message(QString::fromLatin1(kUnavailable), MsgButtons::Ok, MsgIcon::None);
        return false;
    }
    return true;
}

void FrmAbout::Check1_Click()
{
    Form1& f1 = form1();
    // The box's state is read after the click has already changed it. Only the checked branch also
    // sets the version text, to "0".
    if (control<QCheckBox>(QStringLiteral("Check1"))->isChecked()) {
        f1.woffline = true;
        f1.setOnline(true);
        f1.setLinestat(QStringLiteral("ON LINE"));
        f1.setVersion(QStringLiteral("0"));
    } else {
        f1.woffline = false;
        f1.setOnline(false);
        f1.setLinestat(QStringLiteral("Off Line"));
    }
}

void FrmAbout::versionchk_Click()
{
    // The text passed is "50" when the box is checked and "15" when it is not.
    form1().setVersion(control<QCheckBox>(QStringLiteral("versionchk"))->isChecked() ? QStringLiteral("50")
                                                                                     : QStringLiteral("15"));
}

} // namespace tvx
