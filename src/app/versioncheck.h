#pragma once
// How a failed version check (Form1::version_chk) counts. Like every failed
// reply it sets form6.gfail, except while a QuietVersionFailure lives: the
// bulk retrieve judges each read by the exchanges after its opening version
// check, so a check that fails before a good read leaves no mark.

#include <QString>

namespace tvx {

// The firmware version lays out the set of that data-set window, or
// decides whether it is sent at all: such a set goes to a board only once
// that board answered its version on the connection in use. The sets of the
// other windows are the same at every firmware.
bool laidOutByFirmware(const QString& window);
// The board at that address answered its firmware version (command 7) on
// the connection in use. Working offline nothing reaches a board: the
// version chosen for it counts.
bool firmwareAnswered(int address);
// A send of that window's set to the board at that address waits for the
// board's version: laid out by it and not answered. (The titles of a zone
// box go nowhere at any version.)
bool versionLacking(const QString& window, int address);
// A set laid out by the firmware that was not sent for want of the board's
// version: "<what> Was Not Sent To Board <board>: Its Firmware Version Could
// Not Be Read ...", with the way past.
QString firmwareUnreadText(const QString& what, int board);

// The version check just made (Form1::version_chk) leaves the board at the
// header's address without a version: it failed, and that board has not
// answered its version on this connection either. A check that failed
// after an answer changes nothing, and is no failure of what it opens.
bool versionCheckFailed();

// The version check that opens a run (send-all, a bulk pass): tried again
// once when it failed, unless the board answered its version on this
// connection. Then a failed check changes nothing, and a second request
// would only wait on a board that takes its frames one at a time, ahead
// of the run's own.
void checkVersionBeforeRun();

class QuietVersionFailure {
public:
    QuietVersionFailure();
    ~QuietVersionFailure();
    QuietVersionFailure(const QuietVersionFailure&) = delete;
    QuietVersionFailure& operator=(const QuietVersionFailure&) = delete;

    static bool active();
};

} // namespace tvx
