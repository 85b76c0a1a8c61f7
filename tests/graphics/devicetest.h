// Test fixture: a graphics object with no window (there is no display), given a recording device
// by hand, created and reset as the framework would.
#pragma once

#include "engine/system.h"
#include "graphics/d3dgraphics.h"
#include "tests/graphics/recordingdevice.h"

#include <gtest/gtest.h>

class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphics = new Veltrane::D3DGraphics(&system);
        device = new RecordingDevice;
        graphics->HandleDeviceCreated(device, nullptr);
        graphics->HandleDeviceReset(device, nullptr);
    }

    // The graphics object must hand back every mesh, font and sprite it made on the device.
    void TearDown() override
    {
        delete graphics;
        EXPECT_EQ(device->Release(), 0u) << "every mesh, font and sprite released";
    }

    Veltrane::System system;
    Veltrane::D3DGraphics* graphics = nullptr;
    RecordingDevice* device = nullptr;
};
