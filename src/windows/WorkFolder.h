// The working folder as the windows see it: the settings' folder, or the
// current one before the settings exist (tests, start-up).
#pragma once

#include <string>

std::string WorkFolder();
// A path inside the working folder as ".\..."; others unchanged.
std::string RelativeToWorkFolder(const std::string& path);
// ".\x" and ".x" resolved against the working folder; others unchanged.
std::string AbsoluteInWorkFolder(const std::string& path);
