// Test helper: how long the end-to-end tests wait on the game before they give up, the same in
// every test. Each wait ends as soon as its condition holds; these only bound a game that stalls.
#pragma once

#include <chrono>

namespace limits
{

// From the game's start to its window, its running state or its first picture.
const std::chrono::milliseconds startTime(60000);
// From a change asked of the game or its window to what it should bring about.
const std::chrono::milliseconds changeTime(30000);
// From a change to a frame drawn into the largest window the device draws, a gigabyte's work a
// frame, which a loaded machine's sanitizer build takes tens of seconds over.
const std::chrono::milliseconds largestFrameTime(120000);
// From a close, a signal or a lost display to the game's end.
const std::chrono::milliseconds endTime(60000);

} // namespace limits
