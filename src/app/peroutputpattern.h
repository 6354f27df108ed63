#pragma once
// The data-set window base for windows that hold one record per output and
// show one output at a time (setpoints, setpoint ranges, analog outputs).
//
// The window states how the values on screen go into its data set for the
// shown output (storeScreen) and which button stands for each output; the
// base steps through the outputs with StepThrough: every move, press and
// close first takes the screen in, and a value that does not fit its place
// is refused with "Invalid Input" before anything is stored or moved. Next
// on the last output stores the data set into the record array and closes.

#include "app/datasetpattern.h"
#include "app/stepthrough.h"

#include <vector>

class QRadioButton;

namespace tvx {

class PerOutputPattern : public DataSetPattern {
    Q_OBJECT
public:
    PerOutputPattern(const QString& name, const QString& prefix, int outputs);
    ~PerOutputPattern() override;

    const StepThrough& steps() const { return steps_; }
    // The input check: the values on screen as last taken in, then every
    // stored value against its range.
    bool idiotproof() override;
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

    // The shown output's values on screen into dat; false when a value does
    // not fit (dat is then left as it was).
    virtual bool storeScreen(QStringList& dat) = 0;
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
    // Caption "Edit", view mode, titles, the sensor list, the first output.
    void Form_Load() override;
    void releaseControls() override;
    // Back to the first output (the load step).
    void firstOutput() { steps_.reset(); }

private:
    void finish();
    void focusAfterStep();

    StepThrough steps_;
    bool screenFits_ = true;
    std::vector<QRadioButton*> buttons_;

protected:
    // Set by showData: the screen holds the shown output's own values.
    void screenShown() { screenFits_ = true; }
};

} // namespace tvx
