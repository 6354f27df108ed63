#pragma once
// keyemul ("Keypad Emulator"): sends an access code and a time to the
// current board as if they had been keyed in on its keypad (command 59).
// Opened, modeless, from the keypad access-code window.

#include "common/window.h"
#include "link/frame.h"

#include <QString>
#include <cstdint>

class QComboBox;
class QPushButton;

namespace tvx {

class Keyemul : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "keyemul";
    Keyemul();
    ~Keyemul() override;

    QString temp;             // the code text as last typed
    std::int16_t kptemp1 = 0; // working value of the code's high part

    // Builds and sends the command-59 frame to timedate.address and waits
    // for the 2-byte reply.
    void kpload();
    void kpsnd_Click() { kpload(); }

    QComboBox* kpcode();
    QComboBox* kptime();
    QPushButton* kpsnd();

protected:
    QWidget* createForm() override;
    void controlsReleased() override;

private:
    void kpcodeChanged();
    void kptimeChanged();

    struct Ui;
    Ui* ui_ = nullptr;
    std::int16_t code_ = 0;
    QString high_, low_, time_;
    std::uint8_t errorFlag_ = 0; // nothing sets it
    TransferArray txd_ = makeTransfer(101);
    TransferArray rxd_ = makeTransfer(kTransferSize);
};

inline Keyemul& keyemul()
{
    return win<Keyemul>();
}

} // namespace tvx
