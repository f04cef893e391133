// Video playlist item texts, one per line: file[!MMDDMMDD[(HHMMHHMM[:N];...)],...].
// An item that was read must print a text that reads back to the same item,
// since routes store and copy their playlists as these texts.
#include <cstdint>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "model/Assert.h"
#include "model/VideoDeviceNames.h"
#include "model/VideoPlayList.h"

namespace {

class TNames : public IVideoDeviceNames {
 public:
  std::string DeviceName(const std::string& fileName) const override { return "dev_" + fileName; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TFuzzInput in(data, size);
  TVideoPlayList list;
  while (!in.Empty()) {
    const std::string line(in.Until("\n"));
    std::unique_ptr<TVideoPlaylistItem> item;
    try {
      item = std::make_unique<TVideoPlaylistItem>(line);
    } catch (const EConvertError&) {
      continue;  // a malformed play count: the caller reports the line
    }
    const std::string text = item->GetText();
    try {
      TVideoPlaylistItem again(text);
      FUZZ_CHECK(again.GetText() == text, "an item text reads back differently");
    } catch (const EConvertError&) {
      FUZZ_CHECK(false, "the text of an item that was read cannot be read back");
    }
    list.Add(line);
  }
  TVideoPlayList copy(list);
  FUZZ_CHECK(copy.GetText() == list.GetText(), "a copied playlist differs");
  TNames names;
  list.GetText(".\\Video\\", &names);
  return 0;
}
