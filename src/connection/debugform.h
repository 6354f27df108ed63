#pragma once
// debugform ("Debug"): reads a block of the current board's memory and
// writes single bytes into it by decimal address (commands 57 and 60), with
// the raw reply shown number by number, and sends one fixed set-up packet
// (command 90) that carries the HVAC and overnight override values. Opened
// modeless with Alt+D; with passwords enabled only at level 4.

#include "common/window.h"
#include "link/frame.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tvx {

class Debugform : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "debugform";
    Debugform();
    ~Debugform() override;

    static constexpr const char* kLevelMessage = "You Must Have A  Level 4 Password To View This Window";
    // With passwords enabled the window opens only for level 4; other
    // levels get the message.
    static bool mayOpen();

    void debugload();    // command 60: one byte into board memory
    void debugreceive(); // command 57: a block of board memory into rxd

    void getdata_Click();
    void setdata_Click();
    void godata_Click();
    void INCDEC_Click(int index);
    void ovrsetup_Click() { ovrsetupload(); }
    void Command1_Click();

    QLineEdit* Text1(int index);
    QPushButton* INCDEC(int index);
    QRadioButton* getdata();
    QRadioButton* setdata();
    QPushButton* godata();
    QPlainTextEdit* rxd();
    QLineEdit* ovrvalue();
    QLineEdit* ovrnight();
    QLabel* lengthLabel();

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    void ovrsetupload();
    void modeCaptions();
    // The entries, checked before anything is sent.
    bool address(int* a);
    bool entry(int index, int lo, int hi, const QString& message, int* v);

    struct Ui;
    Ui* ui_ = nullptr;
    TransferArray txd_ = makeTransfer(101);
    TransferArray rxd_ = makeTransfer(256);
};

inline Debugform& debugform()
{
    return win<Debugform>();
}

} // namespace tvx
