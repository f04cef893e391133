/*
 * Tests for playlist items, lists and event lists. The item tests cover each text form: "%" with a
 * kind digit and a language digit, "%0" followed by a file name, the ":" shorthand, plain names,
 * and making paths relative. The list tests cover loading and saving XML for each format version,
 * sharing of item pointers between event lists, and resolving stop placeholders into files, which
 * are then joined into one file.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/BusStopDescription.h"
#include "model/Encoding.h"
#include "model/PlayList.h"
#include "support/TestSupport.h"

using K = TPlaylistItemKind;

// Stored forms are "%" plus a kind digit (1 current stop, 2 next stop, 3 numbered file) plus a
// language digit, or "%0" plus a file name. Invalid items store as "" and read back as invalid. A
// one-character text is invalid, while two characters are a file name. A file item shows only its
// last path part.
TEST(PlaylistItem, TextFormsRoundTrip) {
  struct {
    std::string text;
    K kind;
    int language;
    std::string file, display, stored;
  } cases[] = {
      {"%12", K::CurrentStop, 2, "", "#Текущая остановка, язык №2"_cp, "%12"},
      {"%21", K::NextStop, 1, "", "#Следующая остановка, язык №1"_cp, "%21"},
      {"%33", K::NumberedFile, 3, "", "#Номерной файл, язык №3"_cp, "%33"},
      {"%0.\\snd\\a.mp3", K::File, 0, ".\\snd\\a.mp3", "a.mp3", "%0.\\snd\\a.mp3"},
      {"%0", K::Invalid, 0, "", "", ""},
      {"%4x", K::Invalid, 0, "", "", ""},
      {"%9x", K::Invalid, 0, "", "", ""},
      {"%ab", K::Invalid, 0, "", "", ""},
      {"%1", K::Invalid, 0, "", "", ""},
      // A language that is not a digit could not be stored as itself.
      {"%1a", K::Invalid, 0, "", "", ""},
      {"%2-14", K::Invalid, 0, "", "", ""},
      {":Cx", K::CurrentStop, 1, "", "#Текущая остановка, язык №1"_cp, "%11"},
      {":C", K::CurrentStop, 1, "", "#Текущая остановка, язык №1"_cp, "%11"},
      {":N3", K::NextStop, 3, "", "#Следующая остановка, язык №3"_cp, "%23"},
      {":X", K::Invalid, 0, "", "", ""},
      {":", K::Invalid, 0, "", "", ""},
      {"a", K::Invalid, 0, "", "", ""},
      {"", K::Invalid, 0, "", "", ""},
      {"ab", K::File, 0, "ab", "ab", "%0ab"},
      {"D:\\Звук\\b.wav"_cp, K::File, 0, "D:\\Звук\\b.wav"_cp, "b.wav", "%0D:\\Звук\\b.wav"_cp},
  };
  for (const auto& c : cases) {
    TPlaylistItem item(c.text);
    EXPECT_EQ(item.Kind(), c.kind) << c.text;
    EXPECT_EQ(item.Language(), c.language) << c.text;
    EXPECT_EQ(item.GetFileName(), c.file) << c.text;
    EXPECT_EQ(item.GetText(), c.display) << c.text;
    EXPECT_EQ(item.ToText(), c.stored) << c.text;
    // The stored form reads back as the same item.
    TPlaylistItem again(item.ToText());
    EXPECT_EQ(again.Kind(), item.Kind()) << c.text;
    EXPECT_EQ(again.ToText(), item.ToText()) << c.text;
  }
}

TEST(PlaylistItem, PlainFileNamesAreNeverPlaceholders) {
  // CreateFile keeps names that look like placeholders as files; the "%0" prefix added by ToText
  // keeps them files on reading back.
  for (std::string name : {"%12.mp3", ":Cat.wav", "x"}) {
    auto item = TPlaylistItem::CreateFile(name);
    EXPECT_EQ(item->Kind(), K::File) << name;
    EXPECT_EQ(item->GetFileName(), name);
    EXPECT_EQ(TPlaylistItem(item->ToText()).GetFileName(), name);
  }
  // The base folder matches regardless of case, so "D:\Work" becomes ".".
  auto rel = TPlaylistItem::Create("%0D:\\Work\\snd\\a.mp3")->MakeRelative("d:\\work");
  EXPECT_EQ(rel->ToText(), "%0.\\snd\\a.mp3");
  // A file on another drive stays absolute.
  EXPECT_EQ(TPlaylistItem::Create("%0E:\\a.mp3")->MakeRelative("D:\\Work")->ToText(), "%0E:\\a.mp3");
}

TEST(PlayList, XmlVersions) {
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<E><File>%11</File><X>%0a.mp3</X></E>"
      "<F><File value=\"%21\"/><Any value=\"%0b.mp3\"/><File/></F>"));
  TPlayList list;
  // Version 0 takes each child element's text, whatever the element's name.
  list.LoadFromXml(doc.child("E"), 0);
  EXPECT_EQ(list.ToTexts(), (std::vector<std::string>{"%11", "%0a.mp3"}));
  for (int v : {1, 2}) {
    // Versions 1 and 2 take the value attribute; an element without one gives an empty item.
    list.LoadFromXml(doc.child("F"), v);
    EXPECT_EQ(list.ToTexts(), (std::vector<std::string>{"%21", "%0b.mp3", ""}));
  }
  EXPECT_THROW(list.LoadFromXml(doc.child("E"), 3), std::runtime_error);
  // The refused load leaves the three items of the version 2 load.
  EXPECT_EQ(list.Count(), 3);  // unchanged by the refused version

  pugi::xml_document out;
  list.SaveToXml(out.append_child("Event"));
  TPlayList back;
  back.LoadFromXml(out.child("Event"), 2);
  EXPECT_EQ(back, list);
  // Saving writes "File" elements with value attributes, which a version 2 load reads back as an
  // equal list.
  EXPECT_STREQ(out.child("Event").first_child().name(), "File");
}

TEST(EventsList, ItemsAreShared) {
  TPlayList a;
  a.AddText("%0x.mp3");
  a.AddText("%11");
  TEventsList events;
  events.SetPlayList(1, a);
  // The event list shares the item objects, but keeps its own list of them, so clearing a leaves
  // it with two items.
  EXPECT_EQ(events.GetPlayList(1)->Item(0).get(), a.Item(0).get());
  a.Clear();
  EXPECT_EQ(events.GetPlayList(1)->Count(), 2);
  TEventsList copy;
  copy.Assign(&events);
  EXPECT_EQ(copy.GetPlayList(1)->Item(1).get(), events.GetPlayList(1)->Item(1).get());
  EXPECT_EQ(copy.GetPlayList(3), nullptr);
  copy.SetPlayList(-1, a);  // ignored
  // Assign(nullptr) leaves list 1 present but empty in copy, and the source event list is
  // untouched.
  copy.Assign(nullptr);
  EXPECT_EQ(copy.GetPlayList(1)->Count(), 0);
  EXPECT_EQ(events.GetPlayList(1)->Count(), 2);
}

TEST(PlayList, ResolveAndConcat) {
  TTempDir dir;
  dir.Write("a.mp3", "AAA");
  dir.Write("cur2.mp3", "CC");
  TBusStopDescription current;
  // Language 2 of a stop uses sound slot 1 and language 1 uses slot 0, so "%12" finds cur2.mp3 and
  // "%11" finds the missing gone.mp3.
  current.SetSoundFile(1, ".\\cur2.mp3");
  current.SetSoundFile(0, ".\\gone.mp3");
  TPlayList t;
  t.AddText("%0.\\a.mp3");
  t.AddText("%12");  // current stop, language 2: exists
  t.AddText("%11");  // current stop, language 1: missing
  t.AddText("%21");  // next stop: there is none, skipped without a report
  t.AddText("%31");  // numbered file: stands for nothing
  t.AddText("%0" + dir.File("a.mp3"));
  std::vector<std::string> missing;
  TPlayList r = t.Resolve(&current, nullptr, missing, dir.Path());
  // Only files remain: a missing sound is listed in missing and left out, and file names keep
  // their form, relative or not.
  EXPECT_EQ(r.ToTexts(), (std::vector<std::string>{"%0.\\a.mp3", "%0.\\cur2.mp3",
                                                   "%0" + dir.File("a.mp3")}));
  EXPECT_EQ(missing, (std::vector<std::string>{".\\gone.mp3"}));

  ASSERT_TRUE(r.ConcatFiles(dir.File("out.mp3"), dir.Path()));
  // The files are joined in list order: "AAA" + "CC" + "AAA".
  EXPECT_EQ(dir.Read("out.mp3"), "AAACCAAA");
  dir.Write("keep.mp3", "old");
  EXPECT_TRUE(TPlayList().ConcatFiles(dir.File("keep.mp3"), dir.Path()));
  EXPECT_EQ(dir.Read("keep.mp3"), "old");  // nothing happens for an empty list
}
