#pragma once
// The points data sets without their windows: a fresh sensor set-up with
// one decimal on every input, and the firmware the scaling service reads
// (20 unless a test sets fw).

#include "app/scaling.h"

#include <gtest/gtest.h>

namespace tvx::test {

class ScaledDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sensorSetup() = SensorSetup{};
        for (int n = 1; n <= 8; ++n)
            sensorSetup().decdat[n] = "0"; // one decimal on every input
        Scaling::setFirmwareSource([this] { return fw; });
    }
    void TearDown() override { Scaling::setFirmwareSource({}); }
    double fw = 20;
};

} // namespace tvx::test
