// The device names of video files. The model asks for them when it prints a
// video playlist for the storage medium; the image compiler's video file
// list answers, so the model does not depend on the compiler.
#pragma once

#include <string>

class IVideoDeviceNames {
 public:
  virtual ~IVideoDeviceNames() = default;
  // The name under which the file (a path as the playlist holds it, with
  // its folder prefix) is written to the medium.
  virtual std::string DeviceName(const std::string& fileName) const = 0;
};
