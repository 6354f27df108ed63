#pragma once
// Windows and the window registry.
//
// A window object lives for the whole run and holds the window's state and
// public variables. Loading a window creates its controls (its form) and runs
// its load step; unloading destroys the controls and keeps the state.
// Touching a window's controls loads it; reading its public variables does
// not. The registry knows every window object and which ones are loaded, in
// the order they were loaded.

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QEventLoop;

namespace tvx {

// Why a window is being closed, as its close request is told.
enum class UnloadMode { User = 0, Code = 1, AppWindows = 2, Task = 3, Owner = 4 };

class Window : public QObject {
    Q_OBJECT
public:
    explicit Window(const QString& name);
    ~Window() override;

    const QString& name() const { return name_; }
    bool isLoaded() const { return form_ != nullptr; }

    // The window's top-level widget; loads the window when it is not loaded.
    QWidget* form();
    // Finds one of the window's controls by name; loads the window. The
    // controls are looked up by name once: later calls with the same name
    // take the control found then (while it still has that name).
    template <class T = QWidget> T* control(const QString& objectName) {
        QWidget* f = form();
        if (f->objectName() == objectName)
            return qobject_cast<T*>(f);
        if (T* known = qobject_cast<T*>(knownControl(objectName)))
            return known;
        T* found = f->findChild<T*>(objectName);
        noteControl(objectName, found);
        return found;
    }

    // Creates the controls and runs the load step; nothing when loaded.
    void load();
    // Asks the close request (which may refuse) and then destroys the
    // controls. True when the window is unloaded afterwards. While a
    // message box or file dialog is up, no window is unloaded: the close
    // is asked once the last one has ended (false now); and no window's
    // controls are freed under one.
    bool unload(UnloadMode mode = UnloadMode::Code);
    // Loads and shows the window without blocking. A window closed by the
    // events its load let through is not shown.
    void show();
    // Loads and shows the window modal; returns once it is hidden or unloaded.
    void showModal(Window* owner = nullptr);
    void hide();
    bool isVisible() const;
    // Destroys the controls at once, without the close request or the unload
    // step (the end of the run).
    void discardControls();
    bool isModalRunning() const { return modalLoop_ != nullptr; }
    // Real seconds every window has spent building its controls (createForm)
    // since the program started: for the benchmarks.
    static double controlBuildingSeconds();

signals:
    void windowLoaded();
    void windowUnloaded();

protected:
    // Builds the controls. The base names the returned widget after the
    // window and gives it the program icon.
    virtual QWidget* createForm() = 0;
    // Load step (after the controls exist).
    virtual void Form_Load() {}
    // Close request: false keeps the window open.
    virtual bool Form_QueryUnload(UnloadMode) { return true; }
    // Whether the window's close is the program's end: asked at once, also
    // while a question is up (the question goes with the program).
    virtual bool closeEndsProgram() const { return false; }
    // Unload step (controls still exist).
    virtual void Form_Unload() {}
    // Called once the controls are gone: drop every pointer to them.
    virtual void controlsReleased() {}

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void destroyForm();
    // The close asked while a question was up, asked now.
    void closeAfterQuestion();
    // Loads the window; false when it is gone again once the load is over.
    bool loadForShowing();
    QObject* knownControl(const QString& objectName) const;
    void noteControl(const QString& objectName, QObject* control);

    QString name_;
    std::unordered_map<QString, QPointer<QObject>> known_; // controls found by name
    QWidget* form_ = nullptr;
    QEventLoop* modalLoop_ = nullptr;
    bool unloading_ = false;
    // The controls a close asked during a question is for, and its mode.
    QPointer<QWidget> closeAsked_;
    UnloadMode closeAskedMode_ = UnloadMode::Code;
};

class WindowRegistry {
public:
    static WindowRegistry& instance();

    // The window object of type T (T has a static kName), made on first use.
    template <class T> T& get() {
        auto it = byType_.find(std::type_index(typeid(T)));
        if (it != byType_.end())
            return *static_cast<T*>(it->second);
        auto w = std::make_unique<T>();
        T* raw = w.get();
        add(std::type_index(typeid(T)), std::move(w));
        return *raw;
    }

    // The window object of that name, or nullptr when none was made.
    Window* find(const QString& name) const;
    // Every window object, in the order they were made.
    std::vector<Window*> windows() const;
    // The loaded windows in load order, as a copy: a window that unloads
    // while the caller walks the copy is still a valid object (check
    // isLoaded() before touching its controls).
    std::vector<Window*> loadedSnapshot() const;
    bool isLoaded(const QString& name) const;

    // Destroys every window object (end of the run, or between tests).
    void reset();

    // Used by Window.
    void noteLoaded(Window* w);
    void noteUnloaded(Window* w);
    void noteDeferred(QWidget* form);

private:
    void add(std::type_index t, std::unique_ptr<Window> w);

    std::vector<std::unique_ptr<Window>> owned_;
    std::unordered_map<std::type_index, Window*> byType_;
    std::vector<Window*> loadOrder_;
    std::vector<QPointer<QWidget>> deferred_;
};

template <class T> T& win() { return WindowRegistry::instance().get<T>(); }

// Path of the program icon, for windows made outside the registry.
void applyProgramIcon(QWidget* w);

// The frame the window system puts around a top-level widget (title bar and
// borders), as far as it is known before the widget is shown; a widget that
// is to fill an area is that much smaller than the area.
QMargins frameMargins(QWidget* topLevel);

} // namespace tvx
