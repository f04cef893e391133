/*
 * Resolves paths against the working folder, which is Setup's WorkDir when Setup exists and the
 * current directory otherwise, read again on each call.
 */
#include "windows/WorkFolder.h"

#include <memory>

#include "model/FileRoutines.h"
#include "model/FileSys.h"
#include "model/uSetup.h"

std::string WorkFolder() { return Setup ? Setup->WorkDir : fsys::CurrentDir(); }

std::string RelativeToWorkFolder(const std::string& path) {
  return MakeRelativePath(path, WorkFolder());
}

std::string AbsoluteInWorkFolder(const std::string& path) {
  return ResolveRelativePath(path, WorkFolder());
}
