/*
 * Checks the message database behind TMessageDB::GetDefault(). Every instance sees one list and
 * one walking cursor. A message also has a one-line form, a GUID then its text. The tests cover
 * saving and loading a file, and loads that skip broken entries but keep the rest. The file is
 * backed up before it is saved over. A file that could not be read at all is never overwritten.
 * The fixture clears the shared list around each test, and its sink records the warnings and
 * errors reported.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/Assert.h"
#include "model/Encoding.h"
#include "model/MessageDB.h"
#include "support/TestSupport.h"

namespace {

const char* kGuid1 = "{11111111-2222-3333-4444-555555555555}";
const char* kGuid2 = "{21111111-2222-3333-4444-555555555555}";

class MessageDBTest : public ::testing::Test {
 protected:
  // The default database outlives each test, so clearing it on both sides keeps tests from seeing
  // each other's messages.
  void SetUp() override { db.Clear(); }
  void TearDown() override { db.Clear(); }
  TMessageDB& db = TMessageDB::GetDefault();
  TRecordingSink sink;
  TTempDir dir;
};

}  // namespace

TEST_F(MessageDBTest, MessageLines) {
  auto e = TMessageElement::CreateWith("Не курить"_cp, kGuid1);
  auto back = TMessageElement::CreateFromLine(e->ToText());
  EXPECT_EQ(back->ID, e->ID);
  EXPECT_EQ(back->Text, e->Text);
  EXPECT_EQ(TMessageElement::CreateFromLine(std::string(kGuid1) + " ")->Text, "");
  // A GUID followed by a space, or by nothing, gives empty text. A malformed GUID throws
  // EConvertError.
  EXPECT_EQ(TMessageElement::CreateFromLine(kGuid1)->Text, "");
  EXPECT_THROW(TMessageElement::CreateFromLine("{bad} text"), EConvertError);
}

TEST_F(MessageDBTest, InstancesShareOneListAndCursor) {
  db.Add(TMessageElement::CreateWith("a", kGuid1));
  db.Add(TMessageElement::CreateWith("b", kGuid2));
  TMessageDB other;
  // A freshly built instance already counts the two messages added through the default one, so the
  // list is shared.
  EXPECT_EQ(other.Count(), 2);
  EXPECT_FALSE(other.HasNext());  // no walk started
  std::string walked;
  db.First();
  while (db.HasNext()) walked += db.Next()->Text;
  EXPECT_EQ(walked, "ab");
  EXPECT_EQ(db.FindByGuid(*StringToGuid(kGuid2))->Text, "b");
  // Remove hands the removed element back to the caller.
  auto taken = db.Remove(db.Items(0));
  EXPECT_EQ(taken->Text, "a");
  EXPECT_EQ(db.Count(), 1);
}

TEST_F(MessageDBTest, SaveAndLoadRoundTrip) {
  db.Add(TMessageElement::CreateWith("Уважаемые пассажиры"_cp, kGuid1));
  db.Add(TMessageElement::CreateWith("\"<&>\"", kGuid2));
  ASSERT_TRUE(db.SaveToFile(dir.File("messages.db")));
  db.Clear();
  EXPECT_TRUE(db.LoadFromFile(dir.File("messages.db")));
  ASSERT_EQ(db.Count(), 2);
  EXPECT_EQ(db.Items(0)->Text, "Уважаемые пассажиры"_cp);
  EXPECT_EQ(db.Items(1)->Text, "\"<&>\"");
  // A missing file counts as a successful load of an empty database and reports nothing to the
  // sink.
  EXPECT_TRUE(db.LoadFromFile(dir.File("missing.db")));
  EXPECT_EQ(db.Count(), 0);
  EXPECT_TRUE(sink.Messages.empty());
}

TEST_F(MessageDBTest, BrokenEntryIsSkippedAndTheFileKeptBeforeTheSave) {
  const std::string broken = std::string("<MessagesDB><Message GUID=\"") + kGuid1 +
                             "\" Text=\"one\"/><Message GUID=\"" + kGuid2 +
                             "\" Text=\"two\"/><Message GUID=\"{bad}\" Text=\"three\"/>"
                             "<Message GUID=\"" + kGuid1 + "\" Text=\"four\"/></MessagesDB>";
  dir.Write("messages.db", broken);
  EXPECT_FALSE(db.LoadFromFile(dir.File("messages.db")));
  // Only the broken third entry is lost; the fourth is read.
  ASSERT_EQ(db.Count(), 3);
  // The fourth entry repeats kGuid1 and is still read, so duplicate GUIDs are not refused on load.
  EXPECT_EQ(db.Items(2)->Text, "four");
  EXPECT_EQ(db.SkippedEntries(), 1);
  EXPECT_FALSE(db.FullyRead());
  // Saving over the file keeps what could not be read in a backup and says so.
  ASSERT_TRUE(db.SaveToFile(dir.File("messages.db")));
  EXPECT_EQ(dir.Read("messages.db.bak"), broken);
  EXPECT_TRUE(sink.Contains(TMsgKind::Warning));
  // The backup is the file name plus ".bak" with the old bytes intact. After this save the
  // database counts as fully read again.
  EXPECT_TRUE(db.FullyRead());
}

TEST_F(MessageDBTest, UnreadableFileIsNeverSavedOver) {
  // Text that is not XML and XML with the wrong root element both count as failed loads.
  for (const std::string bytes : {"not xml at all", "<Other/>"}) {
    SCOPED_TRACE(bytes);
    dir.Write("messages.db", bytes);
    EXPECT_FALSE(db.LoadFromFile(dir.File("messages.db")));
    EXPECT_TRUE(db.LoadFailed());
    db.Add(TMessageElement::CreateWith("new", kGuid1));
    // Clearing the sink makes the Error check below refer to the save alone.
    sink.Messages.clear();
    EXPECT_FALSE(db.SaveToFile(dir.File("messages.db")));
    EXPECT_TRUE(sink.Contains(TMsgKind::Error));
    // The refused save leaves the file byte for byte as it was, even though the database now holds
    // a message.
    EXPECT_EQ(dir.Read("messages.db"), bytes);
    // Another file name is not affected.
    EXPECT_TRUE(db.SaveToFile(dir.File("other.db")));
  }
}
