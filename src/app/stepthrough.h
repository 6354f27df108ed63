#pragma once
// Output selection and step-through, shared by the windows that hold one
// record per output and show one output's record at a time (setpoints,
// setpoint ranges, analog outputs, daily schedules, the alarm wizard).
//
// The user picks the output with a column of output buttons, or steps with
// the Down key (Next) and the Up key (Back). Every move stores the record on
// screen into the output it belongs to before another output is shown, so a
// typed value is never dropped or stored into another output. Next on the
// last output stores it and finishes (the window saves its data set into
// the record array and closes).
//
// The engine holds no widgets: the window gives it four steps.
//   store(n)   the values on screen into output n's record; false when they
//              were refused (the move then does not happen)
//   show(n)    output n's record onto the screen
//   mark(n)    select output button n without running its click handling
//   finish()   after Next on the last output
// A window's output buttons call pick(n); its Down and Up keys next() and
// back().

#include <functional>

namespace tvx {

class StepThrough {
public:
    explicit StepThrough(int outputs = 8) : outputs_(outputs) {}

    std::function<bool(int)> store;
    std::function<void(int)> show;
    std::function<void(int)> mark;
    std::function<void()> finish;

    int outputs() const { return outputs_; }
    void setOutputs(int n) { outputs_ = n; }
    // The output on screen (1..outputs()).
    int shown() const { return shown_; }
    // The output the next step shows: shown() + 1 (counter of the window).
    int counter() const { return shown_ + 1; }

    // Back to output 1 without storing (the window's load: the screen holds
    // nothing yet).
    void reset();
    // The output button n: stores the shown output, then shows n.
    bool pick(int n);
    // Down / Next: stores the shown output and shows the next one; on the
    // last output finishes instead.
    bool next();
    // Up / Back: stores the shown output and shows the previous one (output
    // 1 again when it is shown).
    bool back();

private:
    bool leave();
    void enter(int n);

    int outputs_;
    int shown_ = 1;
};

} // namespace tvx
