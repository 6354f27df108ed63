#pragma once
// The set-up fixture with a board that also knows the metering commands,
// and a screenshot helper for the metering windows.

#include "boardsim/commands_metering.h"
#include "support/setupfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QWidget>

namespace tvx::test {

class MeteringTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addMeteringCommands(*board);
        setFirmware(18);
    }
    // Shows the window and saves its picture beside the test program.
    static void screenshot(QWidget* w, const QString& file)
    {
        w->show();
        pumpEvents(50);
        const QImage shot = w->grab().toImage();
        EXPECT_GT(shot.height(), 100);
        EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath(file)));
    }
};

} // namespace tvx::test
