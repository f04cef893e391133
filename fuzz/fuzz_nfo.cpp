// A folder index ".nfo" of the storage medium, in a folder that holds a few
// files. Every record the writer keeps must describe a file of the folder as
// it is; after one more write the index is saved and read back unchanged.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "compiler/SmartDir.h"
#include "model/FileSys.h"

namespace {

const char* const kFiles[][2] = {{"a.txt", "alpha"}, {"B.MP3", "bravo bravo"}, {"c", ""}};

std::string MediumFolder() {
  static const std::string dir = [] {
    std::string d = fsys::Join(ScratchFolder(), "medium");
    fsys::ForceDirectories(fsys::Join(d, "sub"));
    for (const auto& f : kFiles) fsys::WriteFileAtomic(fsys::Join(d, f[0]), f[1]);
    return d;
  }();
  return dir;
}

void Check(const TSmartDir& w) {
  for (int i = 0; i < w.Count(); ++i) {
    const std::string& name = w.Name(i);
    FUZZ_CHECK(w.Find(name) == &w.Info(i), "a record is not found by its name");
    FUZZ_CHECK(w.Info(i).mark == 1.0, "a kept record is not trusted");
    FUZZ_CHECK(fsys::FileExists(fsys::Join(w.Folder(), name)), "a record of a file that is not there");
    FUZZ_CHECK(TSmartDir::FileSize(fsys::Join(w.Folder(), name)) == w.Info(i).size,
               "a record of another size");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string dir = MediumFolder();
  fsys::WriteFileAtomic(fsys::Join(dir, ".nfo"), std::string_view(reinterpret_cast<const char*>(data), size));
  TSmartDir w;
  w.SetFolder(dir);
  Check(w);
  // The same bytes again: written only when the record does not vouch for them.
  w.WriteTextIfChanged(fsys::Join(dir, kFiles[0][0]), kFiles[0][1]);
  w.SaveDirInfo();
  Check(w);

  TSmartDir again;
  again.SetFolder(dir);
  Check(again);
  FUZZ_CHECK(again.Count() == w.Count(), "a saved index reads back with another count");
  for (int i = 0; i < w.Count(); ++i)
    FUZZ_CHECK(again.Name(i) == w.Name(i) && again.Info(i).crc == w.Info(i).crc,
               "a saved index reads back differently");
  return 0;
}
