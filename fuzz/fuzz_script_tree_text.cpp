// The text form of script tree nodes (the "CF_STR_NODE" clipboard data),
// pasted into a board and into a text item.
#include <cstdlib>

#include "FuzzSupport.h"
#include "boards/StrNode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  std::string text(reinterpret_cast<const char*>(data), size);
  auto root = TStrNode::CreateRoot();
  TStrNode* event = root->AddChild(EventCaption(), "E");
  TStrNode* board = event->AddChild(BoardCaption(), "B");
  TStrNode* item = board->AddChild("X:", "I");
  item->Type = 1;
  std::string before = root->ToText();
  bool pasted = board->Paste(text, false);
  if (!pasted && root->ToText() != before) std::abort();
  item->Paste(text, true);
  // Whatever the tree holds now reads back through its own text form.
  auto copy = TStrNode::CreateRoot();
  TStrNode* e2 = copy->AddChild(EventCaption(), "E");
  TStrNode* b2 = e2->AddChild(BoardCaption(), "B");
  if (!b2->Paste(board->ToText(), false)) std::abort();
  return 0;
}
