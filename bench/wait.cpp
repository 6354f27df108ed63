// CPU used by the program while it waits: a 2-second wait, unscaled, with
// events processed throughout. Prints the CPU time against the wall time.

#include "common/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <ctime>

static double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    QElapsedTimer wall;
    const double cpu0 = cpuSeconds();
    wall.start();
    tvx::Wait(seconds);
    const double cpu = cpuSeconds() - cpu0;
    const double elapsed = wall.nsecsElapsed() / 1e9;
    std::printf("wait %.1f s: wall %.3f s, cpu %.4f s, %.2f %% of a core\n", seconds, elapsed, cpu,
                100.0 * cpu / elapsed);
    return 0;
}
