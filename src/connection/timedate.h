#pragma once
// timedate ("Time / Date"): the window that shows and sets a board's clock,
// its daylight-saving flag and its country (both kept in board memory), and
// sets the clocks of every board of the job in one run.

#include "common/window.h"
#include "link/frame.h"
#include "link/frameheader.h"

#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tvx {

class Timedate : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "timedate";
    Timedate();
    ~Timedate() override;

    // ---------------- frame header ----------------
    // The link's shared frame header, under this window's names.
    FrameHeader& frame = frameHeader();
    std::uint8_t& stx = frame.stx;
    QString& adrs = frame.adrs;
    std::uint8_t& address = frame.address;
    std::uint8_t& cmd = frame.cmd;
    std::uint8_t& cnt = frame.cnt;
    std::int16_t& reccount = frame.reccount;

    // ---------------- clock digits ----------------
    // Recomputed from the boxes whenever their text changes.
    QString hr;
    std::uint8_t ht = 0, ho = 0, mten = 0, mo = 0, mtht = 0, mtho = 0;
    std::uint8_t dt = 0, don = 0, yeart = 0, yearo = 0, dwk = 0;

    // Board memory cells of the daylight-saving flag (1 = off) and country.
    static constexpr int kDstCell = 7 * 256 + 142;
    static constexpr int kCountryCell = 253 * 256 + 13;

    // Sets the header for one exchange (start byte 5, the current board)
    // and copies it into elements 1-4 of the request.
    void header(TransferArray& txd, int command, int count, int replyLength)
    {
        frame.header(txd, command, count, replyLength);
    }
    void ldtxd(TransferArray&) {}
    void adrschk() {}
    void tdreceive(); // command 7: clock and firmware version
    void tdload();    // command 6: set the clock
    // Command 60: the daylight-saving flag, then the country (each when asked).
    void dsttxd(bool flag = true, bool country = true);
    void dstrxd(); // command 57: daylight-saving flag and country
    // The clock and then the daylight-saving flag of one board: the flag the
    // box shows when it was read or set since the window opened, else that
    // board's own, read first (not written when it cannot be read).
    void tdload2(int brdadrs) { tdload2(brdadrs, shownFlag()); }
    // Checks the digits the boxes gave: hour tens up to 2, minute tens up
    // to 5, day tens up to 3, ones digits up to 9, day of week up to 6.
    // Shows "Invalid Input" and returns false when one is past its limit.
    bool idiotproof();
    // The boxes against the calendar before the clock is sent; the first box
    // out of range is named in "Invalid Input: ...". With blanks, a box left
    // blank (never read, typed or given the computer's time) is refused too,
    // named after any box out of range.
    bool calendarCheck(bool blanks = false);
    void comptime(); // the computer's time and date into the boxes
    bool invalidInput() const { return invalid_; }
    bool editMode() const { return edit_; }
    // The send of the window's flag and country: what the window has not
    // read from the board nor been given since it opened (the refresh that
    // reads them is paused while the status window polls) is read first, so
    // that the send carries the board's own values, not the window's blanks.
    void sendFlagAndCountry();

    // ---------------- controls ----------------
    void saveall_Click();
    void syncclk_Click();
    void Command2_Click() { tdreceive(); }
    void Computime_Click() { comptime(); }
    void tddone_Click() { unload(UnloadMode::Code); }

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    void Form_Unload() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    // The flag as the box shows it (0: saving on, 1: off) when it was read or
    // set since the window opened, else -1.
    int shownFlag() const;
    void tdload2(int brdadrs, int flag); // flag -1: the board's own
    void flagtxd(int brdadrs, int flag);
    int flagrxd(int brdadrs); // the board's flag, or -1 when it was not read
    void countrytxd();
    void boxChanged(int box);
    void setBox(QLineEdit* box, const QString& text);
    QLineEdit* box(int n); // tdText2..tdText7
    // A box never read, typed or given the computer's time since the window
    // opened (or emptied by the user) is blank.
    bool blank(int n);
    bool clockBlank(); // one of the clock boxes is blank

    struct Ui;
    Ui* ui_ = nullptr;
    bool invalid_ = false;
    bool edit_ = false;
    bool sending_ = false;           // the press's send waits for the line or runs
    bool closedWhileSending_ = false; // closed meanwhile: closes once it is done
    // The flag and the country shown were read from the board, or set, since
    // the window opened.
    bool flagKnown_ = false;
    bool countryKnown_ = false;
    TransferArray txd_ = makeTransfer();
    TransferArray rxd_ = makeTransfer();
};

inline Timedate& timedate()
{
    return win<Timedate>();
}

} // namespace tvx
