#pragma once
// The splash window shown while the program starts: the splash picture and
// the version text. Any key or a click closes it at once.

#include "common/window.h"

class QLabel;

namespace tvx {

class FrmSplash : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmSplash";
    FrmSplash();
    ~FrmSplash() override;

    // Shows the splash without an owner, keeps window events going for the
    // given time on the program clock, then unloads it (it may have been
    // closed earlier by a key or a click; the wait still runs to its end).
    static void showFor(double seconds = 4.0);

protected:
    QWidget* createForm() override;
    void Form_Load() override;
};

inline FrmSplash& frmSplash()
{
    return win<FrmSplash>();
}

} // namespace tvx
