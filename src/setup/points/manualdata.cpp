/*
 * Decodes two parts of the board's replies: whether a digital output is on, from its status bit
 * and the reverse-action mask, and the text naming what controls an output.
 */
#include "setup/points/manualdata.h"

namespace tvx::manualdata {

bool outputOn(int status, int reverseMask, double firmware, int n)
{
    // Output n is bit n - 1: output 3 is bit 4; with firmware 18, status 4 and mask 4 it reads
    // off.
    const int bit = 1 << (n - 1);
    bool on = (status & bit) != 0;
    if (firmware >= 18 && (reverseMask & bit) != 0)
        on = !on;
    return on;
}

QString controlSource(int code)
{
    static const char* const kTexts[] = {
        "",
        "Manual ",
        "Pushbutton ",
        "Time Override",
        "Alarm",
        "Setback ",
        "Loadsheding",
        "Holiday ",
        "Setpoint ",
        "Daily",
        "DI Override",
        "OAT Locked",
        "Output Lock",
        "Lead/Lag",
        "Clockvane",
        "Time Schedule",
        "Min-On-Off",
        "Global Override",
        "Fire Alarm",
        "Duty Cycle",
        "DI/DO Alarm",
        "DO/AI Alarm",
        "Computer",
        "HOA Switch",
    };
    if (code < 1 || code > 23)
        return {};
    return QString::fromLatin1(kTexts[code]);
}

} // namespace tvx::manualdata
