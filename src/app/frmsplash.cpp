/*
 * Builds a frameless splash window holding a picture and five labels, of which only the version
 * label is shown. Form_Load fills the labels from the program identity, sizes the window to its
 * content and centres it. showFor shows the shared splash instance, waits, then unloads it. An
 * event filter on the window and its frame unloads the splash early on a key or a click.
 */
#include "app/frmsplash.h"

#include "app/keyfilter.h"
#include "app/programidentity.h"
#include "common/programfolder.h"
#include "common/userfile.h"
#include "common/wait.h"

#include <QFile>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>

namespace tvx {

FrmSplash::FrmSplash() : Window(QString::fromLatin1(kName)) {}
FrmSplash::~FrmSplash() = default;

QWidget* FrmSplash::createForm()
{
    // No caption and no control box, kept out of the taskbar.
    auto* form = new QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint);
    // The window must be able to take keyboard focus so that showFor's setFocus lets a key press
    // reach the filter.
    form->setFocusPolicy(Qt::StrongFocus);

    auto* frame = new QFrame(form);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);

    auto* imgLogo = new QLabel(frame);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    imgLogo->setAlignment(Qt::AlignCenter);

    const QFont arial(QStringLiteral("Arial"), 12);
    // Every label shares 12 point Arial and right alignment; the visible flag is fixed here, so
    // the labels filled in later stay hidden.
    auto addLabel = [&](const char* name, const QString& text, bool visible) {
        auto* l = new QLabel(text, frame);
        l->setObjectName(QString::fromLatin1(name));
        l->setFont(arial);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setVisible(visible);
        return l;
    };
    addLabel("lblVersion", {}, true);
    addLabel("lblProductName", {}, false);
    addLabel("lblPlatform", {}, false);
    addLabel("lblCompanyProduct", QStringLiteral("Building Control Systems"), false);
    addLabel("lblCopyright", QStringLiteral("All Rights Reserved"), false);

    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(imgLogo, 1);
    // The labels are found again by name, and the order of this list is their top-to-bottom order.
    for (const char* n : {"lblVersion", "lblProductName", "lblPlatform", "lblCompanyProduct", "lblCopyright"})
        frameLayout->addWidget(frame->findChild<QLabel*>(QString::fromLatin1(n)));
    auto* layout = new QVBoxLayout(form);
    // With zero margins, the frame's box border lies on the window's edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);

    // Keys reach the window before its controls; any key, or a click on the
    // frame (or on the picture and labels inside it), closes the splash.
    auto closeSoon = [this] {
        // Both handlers return true, so the key or click that closes the splash goes no further.
        unload();
        return true;
    };
    auto* filter = new KeyFilter(
        form, [closeSoon](QObject*, QKeyEvent*) { return closeSoon(); },
        [closeSoon](QObject*) { return closeSoon(); });
    form->installEventFilter(filter);
    frame->installEventFilter(filter);
    return form;
}

void FrmSplash::Form_Load()
{
    QWidget* f = form();
    auto* imgLogo = control<QLabel>(QStringLiteral("imgLogo"));
    // The picture is optional: without it the splash shows the version alone.
    const QString picture = inProgramFolder(QStringLiteral("splash.png"));
    const QPixmap pix = readUserPicture(picture);
    if (!pix.isNull())
        imgLogo->setPixmap(pix);
    control<QLabel>(QStringLiteral("lblVersion"))->setText(identity::versionText());
    control<QLabel>(QStringLiteral("lblProductName"))->setText(identity::title());
    control<QLabel>(QStringLiteral("lblPlatform"))->setText(identity::fileDescription());

    // adjustSize runs first so that frameGeometry has the real size before the window is centred.
    f->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = f->frameGeometry();
        r.moveCenter(screen->availableGeometry().center());
        f->move(r.topLeft());
    }
}

void FrmSplash::showFor(double seconds)
{
    FrmSplash& splash = frmSplash();
    splash.show();
    // The window is activated and focused only when show left it loaded, so that a key press
    // reaches the filter.
    if (splash.isLoaded()) {
        splash.form()->activateWindow();
        splash.form()->setFocus();
    }
    Wait(seconds);
    // This unload covers the case where no key or click closed the splash during the wait.
    splash.unload();
}

} // namespace tvx
