#pragma once
// How a failed version check (Form1::version_chk) counts. Like every failed
// reply it sets form6.gfail, except while a QuietVersionFailure lives: the
// bulk retrieve judges each read by the exchanges after its opening version
// check, so a check that fails before a good read leaves no mark.

namespace tvx {

class QuietVersionFailure {
public:
    QuietVersionFailure();
    ~QuietVersionFailure();
    QuietVersionFailure(const QuietVersionFailure&) = delete;
    QuietVersionFailure& operator=(const QuietVersionFailure&) = delete;

    static bool active();
};

} // namespace tvx
