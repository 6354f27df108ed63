/*
 * Start-up steps as free functions. The splash, login and connection windows are Window subclasses
 * reached through win<T>(). Each one's form is a dialog whose title and only label are its fixed
 * caption. Login and connection open modal over form1(). The password check and the board-file
 * close read and write form1()'s fields.
 */
#include "app/startup.h"

#include "app/form1.h"
#include "common/window.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace tvx {

namespace {
// Stand-ins for windows that are not part of the program yet: they carry the
// right names so that start-up can be followed.
class PlaceholderWindow : public Window {
public:
    // The name goes to Window. Only the caption's pointer is kept, so the text must live as long
    // as the window does; the string literals passed below do.
    PlaceholderWindow(const char* name, const char* caption) : Window(QString::fromLatin1(name)), caption_(caption) {}

protected:
    QWidget* createForm() override
    {
        auto* d = new QDialog;
        d->setWindowTitle(QString::fromLatin1(caption_));
        auto* l = new QVBoxLayout(d);
        l->addWidget(new QLabel(QString::fromLatin1(caption_)));
        return d;
    }

private:
    const char* caption_;
};

class SplashPlaceholder : public PlaceholderWindow {
public:
    static constexpr const char* kName = "frmSplash";
    SplashPlaceholder() : PlaceholderWindow(kName, "Tolvanex") {}
};
class LoginPlaceholder : public PlaceholderWindow {
public:
    static constexpr const char* kName = "login";
    LoginPlaceholder() : PlaceholderWindow(kName, "Login") {}
};
class CommPlaceholder : public PlaceholderWindow {
public:
    static constexpr const char* kName = "comm";
    CommPlaceholder() : PlaceholderWindow(kName, "Connect") {}
};
} // namespace

namespace startup {

void showSplash() { win<SplashPlaceholder>().show(); }
void closeSplash() { win<SplashPlaceholder>().unload(); }
// Passwords count as on only when passwordenb is exactly 1; 0, 2 or any other value reads as off.
bool readPasswords() { return form1().passwordenb == 1; }
void showLogin() { win<LoginPlaceholder>().showModal(&form1()); }
void showConnection() { win<CommPlaceholder>().showModal(&form1()); }
void closeLinks(bool) {}
void closeBoardFile() { form1().boardfile = 0; }
void hangupLinks() {}
void setLinkFlush(int) {}
void saveJob() {}

} // namespace startup
} // namespace tvx
