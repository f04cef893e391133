// "Sounds.inf", the cached sound file list of the working folder, in a folder
// that holds a few sound files. The list that was read gives every file one
// device id, unique without regard to case, and is saved and read back
// unchanged.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "FuzzSupport.h"
#include "compiler/CompilerSoundList.h"
#include "compiler/FileListCache.h"
#include "model/FileSys.h"

namespace {

const char* const kFiles[] = {"a.mp3", "Sub\\b.MP3", "Sub\\Deep\\a.mp3", "long name here.mp3"};

std::string SoundFolder() {
  static const std::string dir = [] {
    std::string d = fsys::Join(ScratchFolder(), "sounds");
    for (const char* f : kFiles) {
      fsys::ForceDirectories(fsys::ExtractFileDir(fsys::Join(d, f)));
      fsys::WriteFileAtomic(fsys::Join(d, f), f);
    }
    return d;
  }();
  return dir;
}

void Check(const TCompilerSoundList& list) {
  std::unordered_set<std::string, TDeviceNameHash, TDeviceNameEqual> ids;
  for (int i = 0; i < list.Count(); ++i) {
    const auto& e = list.Item(i);
    FUZZ_CHECK(list.IndexOf(e.name) == i, "an entry is not found by its name");
    FUZZ_CHECK(IsSafeDeviceName(e.id, false), "a device id that is not a plain name");
    FUZZ_CHECK(ids.insert(e.id).second, "two files with one device id");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  const std::string dir = SoundFolder();
  const std::string cache = fsys::Join(dir, TCompilerSoundList::kCacheName);
  fsys::WriteFileAtomic(cache, std::string_view(reinterpret_cast<const char*>(data), size));
  ReadFileListCache(cache, false);

  TCompilerSoundList list(dir, true);
  Check(list);
  for (const char* f : kFiles) FUZZ_CHECK(!list.DeviceName(fsys::Join(dir, f)).empty(), "a sound file has no id");
  Check(list);
  list.Save();

  TCompilerSoundList again(dir, true);
  Check(again);
  FUZZ_CHECK(again.Count() == list.Count(), "a saved list reads back with another count");
  for (int i = 0; i < list.Count(); ++i)
    FUZZ_CHECK(again.Item(i).name == list.Item(i).name && again.Item(i).id == list.Item(i).id &&
                   again.Item(i).crc == list.Item(i).crc,
               "a saved list reads back differently");
  return 0;
}
