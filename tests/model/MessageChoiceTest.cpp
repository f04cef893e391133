// The message window's lines in and out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/Encoding.h"
#include "model/MessageChoice.h"
#include "model/MessageDB.h"

namespace {

const char* const kGuid = "{11111111-2222-3333-4444-555555555555}";

TEST(MessageChoice, LinesBecomeMessagesAndBack) {
  TMessageDB& db = TMessageDB::GetDefault();
  db.Clear();
  auto known = TMessageElement::CreateWith("Known", "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");
  TMessageElement* knownPtr = known.get();
  db.Add(std::move(known));

  std::vector<std::string> lines = {
      "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE} old text",  // known: the database's message
      std::string(kGuid) + " Новое"_cp,                   // unknown GUID: added as it is
      "Текст без GUID"_cp,                                // no GUID: a new message of the whole line
      "",                                                 // no message at all
  };
  auto chosen = TakeMessageLines(db, lines);
  ASSERT_EQ(chosen.size(), 3u);
  EXPECT_EQ(chosen[0], knownPtr);
  EXPECT_EQ(chosen[1]->Text, "Новое"_cp);
  EXPECT_EQ(GuidToString(chosen[1]->ID), kGuid);
  EXPECT_EQ(chosen[2]->Text, "Текст без GUID"_cp);
  EXPECT_EQ(db.Count(), 3);

  auto out = MessageLines({chosen[2], chosen[0]});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], GuidToString(chosen[2]->ID) + " " + "Текст без GUID"_cp);
  EXPECT_EQ(out[1], "{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE} Known");
  EXPECT_TRUE(MessageLines({}).empty());
  db.Clear();
}

}  // namespace
