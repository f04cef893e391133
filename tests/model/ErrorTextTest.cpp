// Failure texts as the user reads them: the reasons of system calls and of
// the XML parser in Russian, and paths as the system writes them.
#include <gtest/gtest.h>

#include <cerrno>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "model/CoordsList.h"
#include "model/Crc.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Guid.h"
#include "model/Route.h"
#include "model/VideoPlayList.h"
#include "model/Xml.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"

namespace {

// The words of a message (code page 1251) that are not Russian, once the
// paths below folder it names are taken out; names of the file format may stay.
std::string ForeignWords(std::string text, const std::string& folder = {}) {
  // Each time the folder occurs, the text is erased from there up to the next quote, space or
  // newline, or to the end if none follows. The file names inside those paths go with it.
  if (!folder.empty())
    for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder))
      text.erase(at, text.find_first_of("\" \n", at) - at);
  // Format names are removed first, so they are not counted as foreign.
  static const std::regex kAllowed("XML|CDATA|Index|Setup|KML|GUID");
  text = std::regex_replace(text, kAllowed, "");
  std::smatch word;
  // Returns the first run of Latin letters that is left, or an empty string. Code-page Cyrillic
  // bytes lie outside A-Z and a-z, so they never match.
  return std::regex_search(text, word, std::regex("[A-Za-z]+")) ? word.str() : std::string();
}

}  // namespace

TEST(ErrorText, CommonErrnoValuesHaveRussianReasons) {
  struct {
    int value;
    const char* reason;
  } cases[] = {
      {ENOENT, "нет такого файла или папки"},
      {EACCES, "нет прав доступа"},
      {EPERM, "операция не разрешена"},
      {EISDIR, "по этому пути находится папка"},
      {ENOTDIR, "часть пути не является папкой"},
      {ENOSPC, "на диске нет свободного места"},
      {EROFS, "диск доступен только для чтения"},
      {EEXIST, "файл или папка с таким именем уже есть"},
      {ENAMETOOLONG, "слишком длинное имя"},
      {EMFILE, "программа открыла слишком много файлов"},
      {ENFILE, "в системе открыто слишком много файлов"},
      {EIO, "ошибка ввода-вывода диска"},
      {EBADMSG, "файловая система носителя повреждена, её нужно проверить"},
      {EUCLEAN, "файловая система носителя повреждена, её нужно проверить"},
      {EXDEV, "файл нельзя переместить на другой диск"},
      {ELOOP, "слишком много символических ссылок или ссылка указывает сама на себя"},
      {EBUSY, "файл или устройство заняты"},
      {EDQUOT, "превышена дисковая квота"},
      {ENOTEMPTY, "папка не пуста"},
      {ETXTBSY, "файл занят запущенной программой"},
      {EFBIG, "файл слишком большой"},
      {ENOMEM, "недостаточно памяти"},
      {EINVAL, "недопустимое имя или значение"},
      {ENODEV, "нет такого устройства"},
      {ENOEXEC, "файл не является программой"},
      {EBADF, "файл уже закрыт"},
      {0, "причина неизвестна"},
  };
  // The reasons are compared in UTF-8. EBADMSG and EUCLEAN share one text, and 0 gives the text
  // for an unknown reason.
  for (const auto& c : cases) EXPECT_EQ(enc::ToUtf8(errtext::ErrnoReason(c.value)), c.reason) << c.value;

  // A rare value: the system's text, with the number to look it up by.
  const std::string rare = errtext::ErrnoReason(ECHILD);
  // rfind at position 0 tests for a prefix: the text must begin with the Russian words, the number
  // and an opening parenthesis, while the system's text after it is not fixed.
  EXPECT_EQ(rare.rfind("системная ошибка "_cp + std::to_string(ECHILD) + " (", 0), 0u) << rare;
}

TEST(ErrorText, EveryParserStatusHasARussianReason) {
  struct {
    pugi::xml_parse_status status;
    const char* reason;
  } cases[] = {
      {pugi::status_ok, "ошибок нет"},
      {pugi::status_file_not_found, "файл не найден"},
      {pugi::status_io_error, "ошибка чтения файла"},
      {pugi::status_out_of_memory, "недостаточно памяти"},
      {pugi::status_internal_error, "внутренняя ошибка разбора"},
      {pugi::status_unrecognized_tag, "нераспознанный тег"},
      {pugi::status_bad_pi, "ошибка в объявлении XML или инструкции обработки"},
      {pugi::status_bad_comment, "ошибка в комментарии"},
      {pugi::status_bad_cdata, "ошибка в разделе CDATA"},
      {pugi::status_bad_doctype, "ошибка в объявлении типа документа"},
      {pugi::status_bad_pcdata, "ошибка в тексте элемента"},
      {pugi::status_bad_start_element, "ошибка в открывающем теге элемента"},
      {pugi::status_bad_attribute, "ошибка в атрибуте элемента"},
      {pugi::status_bad_end_element, "ошибка в закрывающем теге элемента"},
      {pugi::status_end_element_mismatch, "закрывающий тег не соответствует открывающему"},
      {pugi::status_append_invalid_root, "недопустимый корневой элемент"},
      {pugi::status_no_document_element, "в документе нет ни одного элемента"},
  };
  // Every pugixml status has its own text, status_ok included.
  for (const auto& c : cases) EXPECT_EQ(enc::ToUtf8(errtext::XmlStatusReason(c.status)), c.reason) << c.status;
}

TEST(ErrorText, PathsAreShownAsTheSystemWritesThem) {
  // Backslashes become forward slashes and the Cyrillic stays as written; an empty path stays
  // empty.
  EXPECT_EQ(errtext::ShownPath("\\home\\user\\Маршруты\\1.bus"_cp), "/home/user/Маршруты/1.bus"_cp);
  EXPECT_EQ(errtext::ShownPath(".\\Sounds\\a.mp3"), "./Sounds/a.mp3");
  EXPECT_EQ(errtext::ShownPath(""), "");
  EXPECT_EQ(errtext::ShownNativePath(std::filesystem::path("/tmp/Папка")), "/tmp/Папка"_cp);
}

// Real failures reach the user in Russian, naming the file as the system does.
TEST(ErrorText, RealFailuresGiveRussianMessagesWithNativePaths) {
  TTempDir dir;
  // A folder named tmp.kml makes the atomic write fail where it would replace the file.
  std::filesystem::create_directories(dir.Native() / "tmp.kml");
  // Expected messages name their paths under this shown form of the folder.
  const std::string folder = errtext::ShownNativePath(dir.Native());
  struct {
    const char* what;
    std::function<std::string()> fail;
    std::string expected;
  } cases[] = {
      {"write over a folder",
       [&] {
         std::string error;
         EXPECT_FALSE(fsys::WriteFileAtomic(dir.File("tmp.kml"), "<kml/>", &error));
         return error;
       },
       "Не удалось заменить файл \""_cp + folder + "/tmp.kml\": по этому пути находится папка"_cp},
      {"read a missing file",
       [&] {
         std::string data, error;
         // Маршрут.bus was never written, so opening it fails.
         EXPECT_FALSE(fsys::ReadFile(dir.File("Маршрут.bus"_cp), data, &error));
         return error;
       },
       "Не удалось открыть файл \""_cp + folder + "/Маршрут.bus\": нет такого файла или папки"_cp},
      {"write into a missing folder",
       [&] {
         std::string error;
         // The folder "нет" does not exist, so creating the file in it fails.
         EXPECT_FALSE(fsys::WriteFileAtomic(dir.File("нет\\a.txt"_cp), "x", &error));
         return error;
       },
       "Не удалось создать файл \""_cp + folder + "/нет/a.txt\": нет такого файла или папки"_cp},
      {"parse a broken file",
       [&] {
         // The unquoted attribute value is a parse error at index 9, where "b" stands. The message
         // gives that position and names no path.
         dir.Write("broken.xml", "<Route a=b/>");
         pugi::xml_document doc;
         std::string error;
         EXPECT_FALSE(xml::LoadFile(dir.File("broken.xml"), doc, &error));
         return error;
       },
       "ошибка XML: ошибка в атрибуте элемента (позиция 9)"_cp},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string message = c.fail();
    // Both sides go through ToUtf8, so a mismatch prints readable text.
    EXPECT_EQ(enc::ToUtf8(message), enc::ToUtf8(c.expected));
    // With the folder paths removed, no Latin word other than a format name may remain.
    EXPECT_EQ(ForeignWords(message, folder), "");
    // No backslash may remain, so the program's own path form never reaches the user.
    EXPECT_EQ(message.find('\\'), std::string::npos);
  }
}

TEST(ErrorText, BoxesOfTheModelAreRussianWithNativePaths) {
  TTempDir dir;
  const std::string folder = errtext::ShownNativePath(dir.Native());
  // The sink collects the boxes the model shows while the route and settings load.
  TRecordingSink sink;
  // A route file that is not there.
  EXPECT_EQ(TRoute::CreateFromFile(dir.File("1.bus"), nullptr), nullptr);
  // A settings file of another kind.
  std::filesystem::create_directories(dir.Native() / "Work");
  // Setup.cfg has a root element other than the one the settings expect.
  dir.Write("Work\\Setup.cfg", "<Other/>");
  // The ini file points WorkDir at the Work folder, so InitSetup reads the Setup.cfg written just
  // above.
  dir.Write("Peltrano.ini", "[Version]\r\nVersion=2\r\n[Dirs]\r\nWorkDir=" + dir.File("Work") + "\r\n");
  InitSetup(dir.Path());
  ::Setup.reset();
  // Every shown message is checked, not only one: each must be Russian, contain no backslash, and
  // name a path under the folder.
  ASSERT_GE(sink.Messages.size(), 2u);
  for (const auto& m : sink.Messages) {
    EXPECT_EQ(ForeignWords(m.Text, folder), "") << enc::ToUtf8(m.Text);
    EXPECT_EQ(m.Text.find('\\'), std::string::npos) << enc::ToUtf8(m.Text);
    EXPECT_NE(m.Text.find(folder), std::string::npos) << enc::ToUtf8(m.Text);
  }
}

// What the core says of bad input it reads (a route's KML, a message's
// GUID, a video list line, a record too big for the device): Russian, the
// names of formats aside.
TEST(ErrorText, InputErrorsOfTheCoreAreRussian) {
  const struct {
    const char* name;
    std::function<void()> read;
    const char* text;
  } cases[] = {
      {"GUID", [] { StringToGuidOrThrow("{123}"); },
       "\"{123}\" не является идентификатором GUID"},
      {"play count", [] { TTimePlayInterval("01010202:--"); }, "\"--\" не является целым числом"},
      {"KML line without commas", [] { TCoordZone::KmlLineRadius(std::string("37.6")); },
       "Линия KML: после числа нет запятой: \"37.6\""},
      {"KML line of one point", [] { TCoordZone::KmlLineRadius(std::string("37.6,55.7,0")); },
       "Линия KML: в линии только одна точка"},
      {"device record", [] { FrameWithCrc16(std::string(0x10000, 'x'), 2); },
       "Запись для устройства слишком велика: 65536 байт, допустимо не больше 65535 байт"},
  };
  // Each call must throw. Its what() text is compared in UTF-8 and may contain no Latin word other
  // than a format name.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.read();
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(enc::ToUtf8(e.what()), c.text);
      EXPECT_EQ(ForeignWords(e.what()), "");
    }
  }
}
