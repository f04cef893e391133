/*
 * Makes short test sounds and drives a TSimplePlayer's event processing for the media tests.
 * WriteToneWav builds a mono 16-bit PCM WAV of a 440 Hz sine in memory and writes it in one go.
 * WriteToneMp3 writes such a WAV beside the target and converts it with the lame command.
 * PumpUntil and PumpFor call ProcessEvents in a loop with short sleeps, so whatever it delivers
 * runs on the caller's thread.
 */
#include "MediaTestUtil.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace mediatest {

namespace {

// Writes the low byte first, the little-endian order WAV headers use.
void Put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}
void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

void WriteToneWav(const std::filesystem::path& file, double seconds, int sampleRate) {
  // Example: 0.1 s at 8000 Hz gives 800 samples, 1600 data bytes and a RIFF size of 36 + 1600 =
  // 1636.
  const std::uint32_t samples = std::uint32_t(seconds * sampleRate);
  std::string data;
  for (std::uint32_t i = 0; i < samples; ++i)
    Put16(data, std::uint16_t(std::int16_t(8000 * std::sin(2 * M_PI * 440.0 * i / sampleRate))));
  std::string wav = "RIFF";
  Put32(wav, std::uint32_t(36 + data.size()));
  wav += "WAVEfmt ";
  Put32(wav, 16);
  Put16(wav, 1);  // PCM
  Put16(wav, 1);  // mono
  Put32(wav, std::uint32_t(sampleRate));
  // Bytes per second: two bytes for each mono 16-bit sample.
  Put32(wav, std::uint32_t(sampleRate * 2));
  Put16(wav, 2);
  Put16(wav, 16);
  wav += "data";
  Put32(wav, std::uint32_t(data.size()));
  std::ofstream(file, std::ios::binary) << wav << data;
}

bool WriteToneMp3(const std::filesystem::path& file, double seconds) {
  std::filesystem::path wav = file;
  wav += ".wav";
  WriteToneWav(wav, seconds, 16000);
  std::string cmd = "lame --quiet '" + wav.string() + "' '" + file.string() + "'";
  // Success needs both a zero exit status and an existing output file; the temporary WAV is
  // removed either way.
  bool ok = std::system(cmd.c_str()) == 0 && std::filesystem::exists(file);
  std::filesystem::remove(wav);
  return ok;
}

bool PumpUntil(TSimplePlayer& player, const std::function<bool()>& done,
               std::chrono::milliseconds limit) {
  auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    player.ProcessEvents();
    // done is checked after each pump, so a condition that is already true still costs one
    // ProcessEvents call.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void PumpFor(TSimplePlayer& player, std::chrono::milliseconds time) {
  PumpUntil(player, [] { return false; }, time);
}

}  // namespace mediatest
