#pragma once
// The data-set window base for windows that hold one record per output and
// show one output at a time (setpoints, setpoint ranges, analog outputs).
//
// The window states how the values on screen go into its data set for the
// shown output (storeScreen), what each element is called and which button
// stands for each output; the base steps through the outputs with
// StepThrough. The rules every such window keeps:
// - a move, press or close first takes the screen in; a screen the user
//   did not change stores nothing and re-packs nothing, and a value the user
//   did not change keeps its stored bytes (no value is rewritten by showing
//   and taking it back);
// - a value typed that does not fit its place is refused when it would be
//   stored ("Invalid Input: Output 2 setpoint is 819 (allowed 0 - 255)"),
//   before anything is stored or moved;
// - a stored or read value out of range is named once when the user's
//   press (the opening, a move, Edit) shows its output, never when a read
//   shows it, and shown all the same, so that the user can correct it; it
//   blocks neither viewing, stepping nor Edit, and is refused only at Send
//   ("Send To Controller"), naming it;
// - a value the window does not show, or a byte the user's choice does not
//   reach, cannot be mended by the user: out of range, the check at Send
//   puts the window's bound in its place and names both ("Output 1 cooling
//   setback was 300, sent as 255"); that press stops, the next one sends.
//   A send without that press (another window's Send, the bulk send) puts
//   the bound in and names it the same way, once an opening.
// Next on the last output stores the data set into the record array and
// closes.

#include "app/datasetpattern.h"
#include "app/stepthrough.h"
#include "app/stepwindow.h"

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QRadioButton;

namespace tvx {

// One output's screen and the elements its values start at. The window
// takes a screen in with take(); what the user typed on it (each value that
// differs from what was shown) is kept by the data set as typed text at its
// element (DataSetPattern::keepTyped), and retype() takes one such text in
// again over the set as it is now: a value scaled by its output's sensor is
// scaled by the sensor the set holds then (as the board answered it), beside
// the set's other values. The data set's own functions show an output's
// screen and take it in.
template <class Screen>
class ScreenFields {
public:
    using Show = Screen (*)(const QStringList& dat, int n, double firmware);
    using Store = bool (*)(const Screen& s, int n, double firmware, QStringList& dat, const Screen* shown,
                           QString* why);
    // A value of the screen: its text, and the element it starts at for
    // output n.
    struct Field {
        QString& (*text)(Screen&);
        int (*at)(int n, double firmware);
    };
    ScreenFields(Show show, Store store, int outputs, std::vector<Field> fields)
        : show_(show), store_(store), outputs_(outputs), fields_(std::move(fields))
    {
    }

    // Takes output n's screen into dat; false (why names it) when a value
    // does not fit. Else the values typed (those that differ from shown),
    // by element, are in typed.
    bool take(const Screen& screen, const Screen& shown, int n, double firmware, QStringList& dat, QString& why,
              std::vector<std::pair<int, QString>>& typed) const
    {
        if (!store_(screen, n, firmware, dat, &shown, &why))
            return false;
        Screen a = screen;
        Screen b = shown;
        for (const Field& f : fields_)
            if (f.text(a) != f.text(b))
                typed.emplace_back(f.at(n, firmware), f.text(a));
        return true;
    }
    // Takes the text typed for the value at element k into dat over the
    // output's screen as dat shows it; false when no value starts at k or
    // it does not fit.
    bool retype(int k, const QString& text, double firmware, QStringList& dat) const
    {
        for (int n = 1; n <= outputs_; ++n)
            for (const Field& f : fields_) {
                if (f.at(n, firmware) != k)
                    continue;
                const Screen now = show_(dat, n, firmware);
                Screen s = now;
                f.text(s) = text;
                QStringList out = dat;
                if (!store_(s, n, firmware, out, &now, nullptr))
                    return false;
                dat = out;
                return true;
            }
        return false;
    }

private:
    Show show_;
    Store store_;
    int outputs_;
    std::vector<Field> fields_;
};

class PerOutputPattern : public DataSetPattern {
    Q_OBJECT
public:
    PerOutputPattern(const QString& name, const QString& prefix, int outputs);
    ~PerOutputPattern() override;

    const StepThrough& steps() const { return steps_; }
    // The input check before a send: the values on screen as last taken in,
    // then every stored value against its range; the first refused value is
    // named.
    bool idiotproof() override;
    // Sends the data set; a value the user cannot change that the board
    // cannot hold is put at the window's bound and named, as the input
    // check does, once the frames go (a send that writes nothing names no
    // value as sent).
    void sendDataSet() override;
    // Element k's name in messages ("Output 2 sensor") and the output it
    // belongs to (0: every output).
    struct Field {
        int output = 0;
        QString name;
    };
    virtual Field fieldOf(int k) const = 0;
    // By the caption of its output's button and what the value is: an
    // output the user gave a title is named by it ("Supply Fan setpoint"),
    // with its number when another output has the same title; one with its
    // default or no title stays "Output 1 setpoint".
    QString valueName(int k) const override;
    // The title output n's button shows (titles::title's index; 0: none).
    virtual int titleOf(int) const { return 0; }
    // For an element the user cannot change: the value the check puts in
    // place of one out of range (none: the element is refused, named).
    virtual std::optional<double> replacementOf(int) const { return std::nullopt; }
    // An output button was clicked: the shown output is stored and output n
    // shown; when refused, the shown output's button stays selected.
    void outputClicked(int n);
    // Next (Down key) and Back (Up key).
    void next();
    void back();

protected:
    // The data set as a 1-based list (element 0 empty), and back.
    QStringList set() const;
    void setSet(const QStringList& dat);

    // The shown output's values on screen into dat, only those the user
    // changed since the output was shown; false when a value does not fit,
    // naming it in why (dat is then left as it was).
    virtual bool storeScreen(QStringList& dat, QString& why) = 0;
    // storeScreen's work for a window whose screen states its fields: the
    // shown output's screen into dat, and each value typed on it kept as
    // typed by the set (keepTyped).
    template <class Screen>
    bool takeScreen(const ScreenFields<Screen>& fields, const Screen& screen, const Screen& shown, double firmware,
                    QStringList& dat, QString& why)
    {
        std::vector<std::pair<int, QString>> typed;
        if (!fields.take(screen, shown, steps().shown(), firmware, dat, why, typed))
            return false;
        for (const auto& [k, text] : typed)
            keepTyped(k, text);
        return true;
    }
    // Whether a value on screen differs from what the show put there.
    virtual bool screenEdited() const = 0;
    // The output buttons, in a frame of their own: buttons prefix1..N with
    // the captions caption1..captionN, the first `shown` of them visible
    // (the others are reached by the steps only). Clicking one picks it.
    QWidget* makeOutputButtons(QWidget* form, const QString& frameName, const QString& prefix,
                               const QString& caption, int shown);
    // Output button n (1..outputs), loading the window.
    QRadioButton* outputButton(int n);
    // After Next on the last output: shows the new-job window when no job
    // is open (the setpoint windows do), and closes these windows besides
    // this one.
    virtual bool newJobWhenNoneOpen() const { return false; }
    virtual QStringList alsoClosedAtEnd() const { return {}; }
    // The box that takes the focus after a step (empty: none).
    virtual QString stepFocus() const { return {}; }

    void takeInFromControls() override;
    bool editsLiveInControls() const override { return true; }
    // Edit (the first press) stores and sends nothing: it refuses only a
    // value typed that would not fit; Send runs the input check.
    bool checkPress() override;
    // Caption "Edit", view mode, titles, the sensor list, the first output.
    void Form_Load() override;
    void releaseControls() override;
    // Back to the first output (the load step).
    void firstOutput() { steps_.reset(); }

    // Called by showData once the screen holds the shown output's own
    // values: names, once, the ones out of range (not when a read shows
    // them: the board's values are checked on the user's press).
    void screenShown();
    // Names the stray values of the shown output not named yet.
    void nameStrays();

private:
    void finish();
    void focusAfterStep();
    void refuse(const QString& detail);
    QString describe(int k, double v) const;
    // Puts the window's bound in place of each value the user cannot change
    // that does not fit, and names each ("Output 1 cooling setback was 300,
    // sent as 255"); with onlyNew, not those named before in this opening.
    // With `later` they are not noted as named: the send notes and tells
    // them once its frames go (framesGoing).
    struct Bound {
        int k = 0;
        QString value; // as held before the bound was put in
        QString note;
    };
    QStringList putBounds(bool onlyNew = false, std::vector<Bound>* later = nullptr);
    void framesGoing() override;
    std::vector<Bound> boundsToTell_; // put in by the send running, named once its frames go

    StepThrough steps_;
    bool screenFits_ = true;
    QString refusal_; // what the last take-in refused
    bool stored_ = false; // the last take-in stored something
    stepwindow::StrayNames strays_; // the out-of-range values named so far
    std::vector<QRadioButton*> buttons_;
};

} // namespace tvx
