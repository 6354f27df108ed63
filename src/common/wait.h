#pragma once
// The program's clock and its waits.
//
// Every wait keeps window events going while it lasts and measures time on a
// steady clock, so a change of the time of day never shortens or lengthens
// it. It does not spin: between checks it sleeps in the event loop until an
// event arrives or a short timer fires.
//
// The time scale is a seam for tests: with a scale of 0.001 a 2-second wait
// lasts 2 ms of real time, and every reading of programSeconds() runs a
// thousand times faster, so the order of events is unchanged.

#include <functional>

namespace tvx {

// Seconds since the program started, on the steady clock, scaled.
double programSeconds();
// Real milliseconds for a duration in program seconds (at least 1 for a
// positive duration): for timer intervals.
int realMs(double programSecondsDuration);
int realMs(int programMilliseconds);

void setTimeScale(double scale); // real seconds per program second; 1 by default
double timeScale();

// Runs the events pending now, once. Whatever runs in it runs inside a
// wait, as in Wait.
void doEvents();

// Waits the given number of seconds (fractions allowed) while processing
// events. Zero or a negative value returns at once without processing events.
void Wait(double seconds);

// Waits until done() is true or the seconds have passed, processing events;
// true when done() became true. done() is checked before the first pass, and
// once more after a last pass over the events pending when the time is up.
bool waitFor(double seconds, const std::function<bool()>& done);

// True while a Wait or waitFor is in progress: whatever runs now runs inside
// it, and the code that waits carries on once it returns.
bool insideWait();

} // namespace tvx
