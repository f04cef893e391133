// Helpers of the media tests: short sounds made on the spot and a pump that
// drives the player's events the way a window timer would.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "media/PlaySound.h"

namespace mediatest {

// A mono 16-bit WAV file holding a tone of the given length.
void WriteToneWav(const std::filesystem::path& file, double seconds, int sampleRate = 8000);
// The same tone as an MP3 file, encoded by lame; false when lame failed.
bool WriteToneMp3(const std::filesystem::path& file, double seconds);

// Calls ProcessEvents until done() holds or the time is up; true when done.
bool PumpUntil(TSimplePlayer& player, const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
// Calls ProcessEvents for the whole given time.
void PumpFor(TSimplePlayer& player, std::chrono::milliseconds time);

}  // namespace mediatest
