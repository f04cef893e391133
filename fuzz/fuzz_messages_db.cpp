// "messages.db".
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "model/MessageDB.h"

// Writes the input as a scratch "messages.db", loads it into the database that GetDefault returns,
// then clears that same database.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  std::string path = WriteScratchFile("messages.db", data, size);
  TMessageDB::GetDefault().LoadFromFile(path);
  TMessageDB::GetDefault().Clear();
  return 0;
}
