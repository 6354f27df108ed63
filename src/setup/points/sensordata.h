#pragma once
// The sensor window's data set, free of widgets: what it holds, how it is
// packed into and unpacked from the three hidden lists, and the frames of its
// send and read sequences by firmware version.
//
// The sensor types, ranges (or, from firmware 18, the sensor block) and
// decimals codes are the shared SensorSetup that the scaling service reads;
// the rest belongs to the window alone.

#include "app/scaling.h"
#include "link/frame.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace tvx::sensordata {

// The window's own values, 1-based arrays of decimal texts.
struct Own {
    // 1: minimum ON/OFF enable; 2-17: ON and OFF minutes of outputs 1-8.
    QStringList mofdat = QStringList(18);
    // 1: averaging enable; 2-9: the two averaging groups' digits.
    QStringList sadat = QStringList(10);
    // Two option bytes per input (2n-1, 2n), sent from firmware 21 on.
    QStringList typeoptdat = QStringList(17, QStringLiteral("0"));
    bool celsius = false;
};

// The three hidden lists: ioList, moflist and salist.
struct Lists {
    QStringList ioList;
    QStringList moflist;
    QStringList salist;
};

// iodbload without the controls: every item the decimal text of its entry's
// number. The reverse mask goes to the board file separately (doactiondat).
Lists pack(const SensorSetup& s, const Own& own, double firmware);
// iodbopen without the controls; doactiondat is the reverse mask the board
// file holds.
void unpack(const Lists& lists, double firmware, int doactiondat, SensorSetup& s, Own& own);

// Choosing sensor type `code` for input n (1-8): the type byte, and for the
// types that need them, the input's option bytes.
void chooseType(SensorSetup& s, Own& own, int n, int code);

// Input n's option pair as its type gives it, for a board nobody chose
// one for: type 5 157, 0; type 6 0, 8; any other 0, 0.
void pairOfType(const SensorSetup& s, Own& own, int n);

// Sets or clears bit m-1 of the reverse mask (block byte 57).
void setReverse(SensorSetup& s, int m, bool on);
bool reverse(const SensorSetup& s, int m);

// One frame of a sequence: command, request data, reply length (1 for a
// write's acknowledgement).
struct Frame {
    int cmd = 0;
    QStringList data;
    int replyLength = 1;
};

// The send sequence (after the units have been packed into the block):
// 72; from 17 the Celsius write, 78 and 84; from 18 the block; from 21 97.
std::vector<Frame> sendFrames(const SensorSetup& s, const Own& own, double firmware);

// Reads of the read sequence, in order, after the version check. Ending the
// sequence at a failed read is the caller's: a read marked `optional` does
// not end it.
enum class Read { Types, Celsius, MinOnOff, Averaging, Block };
struct ReadStep {
    Read what;
    Frame frame;
    bool optional = false;
};
std::vector<ReadStep> readSteps(double firmware);
// Stores an answered read (the reply, 1-based: data from element 5).
void takeReply(Read what, const TransferArray& reply, SensorSetup& s, Own& own);

} // namespace tvx::sensordata
