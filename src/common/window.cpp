#include "common/window.h"

#include "common/dialogs.h"
#include "common/ending.h"
#include "common/programfolder.h"
#include "common/userfile.h"

#include <QCloseEvent>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QWindow>

#include <algorithm>
#include <chrono>

namespace tvx {

namespace {
double builtSeconds = 0; // real seconds spent building controls, since the start
} // namespace

double Window::controlBuildingSeconds() { return builtSeconds; }

Window::Window(const QString& name) : name_(name) { setObjectName(name + QStringLiteral("_object")); }

Window::~Window()
{
    if (form_) {
        form_->removeEventFilter(this);
        delete form_;
        form_ = nullptr;
    }
}

QWidget* Window::form()
{
    load();
    return form_;
}

void Window::load()
{
    if (form_)
        return;
    const auto began = std::chrono::steady_clock::now();
    QWidget* f = createForm();
    builtSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    f->setObjectName(name_);
    applyProgramIcon(f);
    f->installEventFilter(this);
    form_ = f;
    WindowRegistry::instance().noteLoaded(this);
    Form_Load();
    emit windowLoaded();
}

bool Window::unload(UnloadMode mode)
{
    if (!form_)
        return true;
    if (unloading_)
        return false;
    // A question is up, in its own event loop: its box may be one of this
    // window's controls, and the code that asked (this window's, or one
    // whose box is over it) goes on with its window's controls once it is
    // answered. Nothing is freed under it: the close is asked once the
    // last question has ended and its asker has returned to the event
    // loop, as if it came then.
    if (Dialogs::boxOpen() && !closeEndsProgram()) {
        closeAskedMode_ = mode;
        if (closeAsked_ != form_) {
            closeAsked_ = form_;
            Dialogs::afterQuestion(this, [this] { closeAfterQuestion(); });
        }
        return false;
    }
    if (!Form_QueryUnload(mode))
        return false;
    unloading_ = true;
    Form_Unload();
    destroyForm();
    unloading_ = false;
    return true;
}

void Window::closeAfterQuestion()
{
    const QPointer<QWidget> asked = closeAsked_;
    closeAsked_ = nullptr;
    // Unloaded meanwhile (and maybe loaded anew), or the program ends.
    if (!asked || asked != form_ || programEnding())
        return;
    unload(closeAskedMode_); // another question up: it waits again
}

QObject* Window::knownControl(const QString& objectName) const
{
    const auto it = known_.find(objectName);
    if (it == known_.end())
        return nullptr;
    QObject* c = it->second.data();
    // Renamed or moved away since: look again.
    if (!c || c->objectName() != objectName)
        return nullptr;
    for (QObject* p = c->parent(); p; p = p->parent())
        if (p == form_)
            return c;
    return nullptr;
}

void Window::noteControl(const QString& objectName, QObject* control)
{
    if (control)
        known_[objectName] = control;
}

void Window::destroyForm()
{
    QWidget* f = form_;
    if (!f)
        return;
    form_ = nullptr;
    known_.clear();
    f->removeEventFilter(this);
    f->hide();
    // The controls may be in the middle of one of their own handlers (an
    // exit button's click): let the event loop delete them. A question up
    // (the main window closed under one) may be one of them: they go once
    // it has ended.
    if (Dialogs::boxOpen())
        Dialogs::afterQuestion(f, [f] { f->deleteLater(); });
    else
        f->deleteLater();
    WindowRegistry::instance().noteDeferred(f);
    WindowRegistry::instance().noteUnloaded(this);
    controlsReleased();
    if (modalLoop_)
        modalLoop_->quit();
    emit windowUnloaded();
}

void Window::discardControls()
{
    QWidget* f = form_;
    if (!f)
        return;
    form_ = nullptr;
    known_.clear();
    f->removeEventFilter(this);
    delete f;
    WindowRegistry::instance().noteUnloaded(this);
    controlsReleased();
}

bool Window::loadForShowing()
{
    // The load step may let events through (a message box, a wait) that
    // close the window, or even the whole program; such a window is not
    // shown afterwards.
    const QPointer<Window> self(this);
    const bool loadedBefore = form_ != nullptr;
    load();
    // Closed during a question its load asked: the load is over, and the
    // window is closed before it is shown.
    if (self && !loadedBefore && form_ && closeAsked_ == form_ && !Dialogs::boxOpen()) {
        closeAfterQuestion();
        // The program ends meanwhile: it stays closed, unshown, to the end.
        if (self && form_ && programEnding())
            return false;
    }
    return self && form_;
}

void Window::show()
{
    if (!loadForShowing())
        return;
    form_->show();
    // Showing runs events: the window may have been unloaded meanwhile.
    if (form_)
        form_->raise();
}

void Window::showModal(Window* owner)
{
    if (!loadForShowing())
        return;
    if (modalLoop_) { // already shown modal
        form_->raise();
        return;
    }
    // The owner is only noted: windows are never parented to each other, so
    // unloading one never destroys another's controls.
    (void)owner;
    form_->setWindowModality(Qt::ApplicationModal);
    form_->show();
    QEventLoop loop;
    modalLoop_ = &loop;
    if (form_ && form_->isVisible())
        loop.exec(QEventLoop::DialogExec);
    modalLoop_ = nullptr;
    if (form_)
        form_->setWindowModality(Qt::NonModal);
}

void Window::hide()
{
    if (form_)
        form_->hide();
    if (modalLoop_)
        modalLoop_->quit();
}

bool Window::isVisible() const { return form_ && form_->isVisible(); }

bool Window::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == form_) {
        if (event->type() == QEvent::Close) {
            // A close from the window's own close box, or from code closing
            // the widget: ask the close request, then unload.
            event->ignore();
            if (!unloading_)
                unload(static_cast<QCloseEvent*>(event)->spontaneous() ? UnloadMode::User : UnloadMode::Code);
            return true;
        }
        if (event->type() == QEvent::KeyPress && qobject_cast<QDialog*>(form_)) {
            // Escape in a dialog window is its close box: the close request
            // decides (a window busy with the board keeps itself open). It
            // never only hides the window behind the request's back.
            const auto* k = static_cast<QKeyEvent*>(event);
            if (k->key() == Qt::Key_Escape && k->modifiers() == Qt::NoModifier) {
                if (!unloading_)
                    unload(UnloadMode::User);
                return true;
            }
        }
        if (event->type() == QEvent::Hide && modalLoop_ && !form_->isVisible())
            modalLoop_->quit();
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------

WindowRegistry& WindowRegistry::instance()
{
    static WindowRegistry r;
    return r;
}

void WindowRegistry::add(std::type_index t, std::unique_ptr<Window> w)
{
    byType_[t] = w.get();
    owned_.push_back(std::move(w));
}

Window* WindowRegistry::find(const QString& name) const
{
    for (const auto& w : owned_)
        if (w->name() == name)
            return w.get();
    return nullptr;
}

std::vector<Window*> WindowRegistry::windows() const
{
    std::vector<Window*> out;
    out.reserve(owned_.size());
    for (const auto& w : owned_)
        out.push_back(w.get());
    return out;
}

std::vector<Window*> WindowRegistry::loadedSnapshot() const { return loadOrder_; }

bool WindowRegistry::isLoaded(const QString& name) const
{
    const Window* w = find(name);
    return w && w->isLoaded();
}

void WindowRegistry::noteLoaded(Window* w)
{
    if (std::find(loadOrder_.begin(), loadOrder_.end(), w) == loadOrder_.end())
        loadOrder_.push_back(w);
}

void WindowRegistry::noteUnloaded(Window* w)
{
    loadOrder_.erase(std::remove(loadOrder_.begin(), loadOrder_.end(), w), loadOrder_.end());
}

void WindowRegistry::reset()
{
    // Newest first, so a window made by another goes before it.
    while (!owned_.empty()) {
        std::unique_ptr<Window> w = std::move(owned_.back());
        owned_.pop_back();
        for (auto it = byType_.begin(); it != byType_.end();) {
            if (it->second == w.get())
                it = byType_.erase(it);
            else
                ++it;
        }
        // Its controls go while the window is still whole, so that it can
        // drop what it holds of them.
        w->discardControls();
        noteUnloaded(w.get());
        w.reset();
    }
    loadOrder_.clear();
    // Controls whose deletion was left to an event loop that never ran.
    for (const QPointer<QWidget>& f : deferred_)
        delete f.data();
    deferred_.clear();
}

void WindowRegistry::noteDeferred(QWidget* form)
{
    deferred_.erase(std::remove_if(deferred_.begin(), deferred_.end(),
                                   [](const QPointer<QWidget>& p) { return p.isNull(); }),
                    deferred_.end());
    deferred_.emplace_back(form);
}

void applyProgramIcon(QWidget* w)
{
    const QPixmap icon = readUserPicture(inProgramFolder(QStringLiteral("icon.png")));
    if (!icon.isNull())
        w->setWindowIcon(QIcon(icon));
}

QMargins frameMargins(QWidget* topLevel)
{
    topLevel->winId(); // the native window, which knows its frame
    const QWindow* w = topLevel->windowHandle();
    return w ? w->frameMargins() : QMargins();
}

} // namespace tvx
