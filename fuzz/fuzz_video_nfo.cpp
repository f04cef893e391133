// "Video.nfo", the cached file list of the video folder, in a folder that
// holds a few video files. The list that was read gives every file one device
// file name, unique without regard to case, and is saved and read back
// unchanged.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "FuzzSupport.h"
#include "compiler/CompilerVideoList.h"
#include "compiler/FileListCache.h"
#include "model/FileSys.h"

namespace {

const char* const kFiles[] = {"clip.avi", "Clip.AVI.mp4", "\xD0\xEE\xEB\xE8\xEA.mp4", "noext"};

std::string VideoFolder() {
  static const std::string dir = [] {
    std::string d = fsys::Join(ScratchFolder(), "video");
    fsys::ForceDirectories(d);
    for (const char* f : kFiles) fsys::WriteFileAtomic(fsys::Join(d, f), f);
    return d;
  }();
  return dir;
}

void Check(const TCompilerVideoList& list) {
  std::unordered_set<std::string, TDeviceNameHash, TDeviceNameEqual> names;
  for (int i = 0; i < list.Count(); ++i) {
    const auto& e = list.Item(i);
    FUZZ_CHECK(list.IndexOf(e.name) == i, "an entry is not found by its name");
    FUZZ_CHECK(IsSafeDeviceName(e.id, true), "a device name that is not a plain name");
    FUZZ_CHECK(names.insert(e.id).second, "two files with one device name");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  const std::string dir = VideoFolder();
  const std::string cache = fsys::Join(dir, TCompilerVideoList::kCacheName);
  fsys::WriteFileAtomic(cache, std::string_view(reinterpret_cast<const char*>(data), size));
  ReadFileListCache(cache, true);

  TCompilerVideoList list(dir, true);
  Check(list);
  for (const char* f : kFiles)
    FUZZ_CHECK(!list.GetDeviceName(fsys::Join(dir, f)).empty(), "a video file has no device name");
  list.DeviceName(".\\clip.avi");
  Check(list);
  list.Save();

  TCompilerVideoList again(dir, true);
  Check(again);
  FUZZ_CHECK(again.Count() == list.Count(), "a saved list reads back with another count");
  for (int i = 0; i < list.Count(); ++i)
    FUZZ_CHECK(again.Item(i).name == list.Item(i).name && again.Item(i).id == list.Item(i).id &&
                   again.Item(i).crc == list.Item(i).crc,
               "a saved list reads back differently");
  return 0;
}
