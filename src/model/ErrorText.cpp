/*
 * Builds the failure messages the user reads, in code page 1251: each template goes through Tr and
 * TrFormat fills its %s slots. ErrnoReason and XmlStatusReason turn a system or pugixml code into
 * a reason phrase. The file-error functions pick a sentence by TFileStep, then add the shown path
 * and that reason. Element names from parsed XML, native paths and the system's own error text
 * arrive as UTF-8 and pass through enc::FromUtf8 before they go into a message.
 */
#include "model/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "model/Encoding.h"
#include "model/Tr.h"
#include "model/Values.h"

namespace errtext {

// Each case label must be a distinct value, so a constant that the platform defines as an alias of
// a listed one cannot get a case of its own. Zero, which is no error code at all, gets its own
// text rather than the system's.
std::string ErrnoReason(int e) {
  switch (e) {
    case 0: return Tr("причина неизвестна");
    case ENOENT: return Tr("нет такого файла или папки");
    case ENOTDIR: return Tr("часть пути не является папкой");
    case EISDIR: return Tr("по этому пути находится папка");
    case EACCES: return Tr("нет прав доступа");
    case EPERM: return Tr("операция не разрешена");
    case EROFS: return Tr("диск доступен только для чтения");
    case ENOSPC: return Tr("на диске нет свободного места");
    case EDQUOT: return Tr("превышена дисковая квота");
    case EEXIST: return Tr("файл или папка с таким именем уже есть");
    case ENAMETOOLONG: return Tr("слишком длинное имя");
    case EMFILE: return Tr("программа открыла слишком много файлов");
    case ENFILE: return Tr("в системе открыто слишком много файлов");
    case EIO: return Tr("ошибка ввода-вывода диска");
    // What a damaged file system answers (ext4 among others).
    case EBADMSG:
    case EUCLEAN: return Tr("файловая система носителя повреждена, её нужно проверить");
    case EXDEV: return Tr("файл нельзя переместить на другой диск");
    case ELOOP: return Tr("слишком много символических ссылок или ссылка указывает сама на себя");
    case EBUSY: return Tr("файл или устройство заняты");
    case ETXTBSY: return Tr("файл занят запущенной программой");
    case ENOTEMPTY: return Tr("папка не пуста");
    case EFBIG: return Tr("файл слишком большой");
    case ENOMEM: return Tr("недостаточно памяти");
    case EINVAL: return Tr("недопустимое имя или значение");
    case EAGAIN: return Tr("ресурс временно недоступен");
    case EINTR: return Tr("операция прервана");
    case ENODEV:
    case ENXIO: return Tr("нет такого устройства");
    case ENOEXEC: return Tr("файл не является программой");
    case ESTALE: return Tr("файл на сетевом диске больше недоступен");
    case ETIMEDOUT: return Tr("время ожидания истекло");
    case EOPNOTSUPP: return Tr("файловая система не поддерживает эту операцию");
    case EBADF: return Tr("файл уже закрыт");
    // An unlisted value leaves the switch and gets "системная ошибка <e> (<strerror(e)>)". The
    // strerror text is read as UTF-8, so bytes malformed there and characters code page 1251 lacks
    // show as '?'.
    default: break;
  }
  // A rare value: the system's own words, with the number to look it up.
  return TrFormat(Tr("системная ошибка %s (%s)"),
                  {val::IntToStr(e), enc::FromUtf8(std::strerror(e))});
}

// The switch has no default, so a compiler can warn when a status is left out. Any value outside
// the listed ones, such as a number cast to the enum, reaches the generic text after the switch,
// with its number.
std::string XmlStatusReason(pugi::xml_parse_status status) {
  switch (status) {
    case pugi::status_ok: return Tr("ошибок нет");
    case pugi::status_file_not_found: return Tr("файл не найден");
    case pugi::status_io_error: return Tr("ошибка чтения файла");
    case pugi::status_out_of_memory: return Tr("недостаточно памяти");
    case pugi::status_internal_error: return Tr("внутренняя ошибка разбора");
    case pugi::status_unrecognized_tag: return Tr("нераспознанный тег");
    case pugi::status_bad_pi: return Tr("ошибка в объявлении XML или инструкции обработки");
    case pugi::status_bad_comment: return Tr("ошибка в комментарии");
    case pugi::status_bad_cdata: return Tr("ошибка в разделе CDATA");
    case pugi::status_bad_doctype: return Tr("ошибка в объявлении типа документа");
    case pugi::status_bad_pcdata: return Tr("ошибка в тексте элемента");
    case pugi::status_bad_start_element: return Tr("ошибка в открывающем теге элемента");
    case pugi::status_bad_attribute: return Tr("ошибка в атрибуте элемента");
    case pugi::status_bad_end_element: return Tr("ошибка в закрывающем теге элемента");
    case pugi::status_end_element_mismatch: return Tr("закрывающий тег не соответствует открывающему");
    case pugi::status_append_invalid_root: return Tr("недопустимый корневой элемент");
    case pugi::status_no_document_element: return Tr("в документе нет ни одного элемента");
  }
  return TrFormat(Tr("неизвестная ошибка разбора %s"), {val::IntToStr(static_cast<int>(status))});
}

// Example: status_bad_attribute with offset 120 reads "ошибка XML: ошибка в атрибуте элемента
// (позиция 120)". The offset is the position in the parsed input as pugixml counts it.
std::string XmlParseError(const pugi::xml_parse_result& result) {
  return TrFormat(Tr("ошибка XML: %s (позиция %s)"),
                  {XmlStatusReason(result.status), val::IntToStr(static_cast<long long>(result.offset))});
}

// Only the separators change: "Music\A.mp3" becomes "Music/A.mp3". The text stays in code page
// 1251, the encoding messages are written in.
std::string ShownPath(std::string_view programPath) {
  // As the user wrote the name: a name that matches files in another case
  // only is not taken for one of them here.
  std::string shown(programPath);
  std::replace(shown.begin(), shown.end(), '\\', '/');
  return shown;
}

// The native name's bytes are taken as UTF-8 and turned into code page 1251. Characters without a
// form there become '?'.
std::string ShownNativePath(const std::filesystem::path& native) { return enc::FromUtf8(native.string()); }

namespace {

// Example: Open, "Music/a.mp3" and ENOENT give "Не удалось открыть файл "Music/a.mp3": нет такого
// файла или папки". Every template has two %s slots, the path first and the reason second.
std::string FileText(TFileStep step, const std::string& shown, int e) {
  std::string text;
  switch (step) {
    case TFileStep::Open: text = Tr("Не удалось открыть файл \"%s\": %s"); break;
    case TFileStep::Read: text = Tr("Не удалось прочитать файл \"%s\": %s"); break;
    case TFileStep::Write: text = Tr("Не удалось записать файл \"%s\": %s"); break;
    case TFileStep::Create: text = Tr("Не удалось создать файл \"%s\": %s"); break;
    case TFileStep::CreateFolder: text = Tr("Не удалось создать папку \"%s\": %s"); break;
    case TFileStep::Replace: text = Tr("Не удалось заменить файл \"%s\": %s"); break;
    case TFileStep::Delete: text = Tr("Не удалось удалить \"%s\": %s"); break;
    case TFileStep::Copy: text = Tr("Не удалось скопировать файл \"%s\": %s"); break;
    case TFileStep::SetTime: text = Tr("Не удалось установить время изменения файла \"%s\": %s"); break;
    case TFileStep::Flush: text = Tr("Не удалось сбросить на диск записанное в \"%s\": %s"); break;
  }
  return TrFormat(text, {shown, ErrnoReason(e)});
}

}  // namespace

// For a path in program form, shown with "/" separators. NativeFileError takes a path already in
// native form and converts it from UTF-8.
std::string FileError(TFileStep step, std::string_view programPath, int e) {
  return FileText(step, ShownPath(programPath), e);
}

std::string NativeFileError(TFileStep step, const std::filesystem::path& native, int e) {
  return FileText(step, ShownNativePath(native), e);
}

// Element and attribute names come from the parsed XML as UTF-8 and are converted here and below,
// so a character code page 1251 lacks shows as '?'.
std::string NoElementText(std::string_view element) {
  return TrFormat(Tr("в файле нет элемента \"%s\""), {enc::FromUtf8(element)});
}

std::string MissingAttributeText(std::string_view element, std::string_view attribute) {
  return TrFormat(Tr("у элемента \"%s\" нет атрибута \"%s\""),
                  {enc::FromUtf8(element), enc::FromUtf8(attribute)});
}

// Example: element "Track" and index -1 give "значение Index="-1" вне допустимого диапазона
// (элемент "Track")".
std::string IndexOutOfRangeText(std::string_view element, long long index) {
  return ValueOutOfRangeText(element, "Index", index);
}

std::string ValueOutOfRangeText(std::string_view element, std::string_view attribute, long long value) {
  return TrFormat(Tr("значение %s=\"%s\" вне допустимого диапазона (элемент \"%s\")"),
                  {enc::FromUtf8(attribute), val::IntToStr(value), enc::FromUtf8(element)});
}

// Unlike the names above, text is inserted unconverted, so it must already be in code page 1251.
std::string NotAValueText(std::string_view text, TValueType type) {
  switch (type) {
    case TValueType::Integer: return TrFormat(Tr("\"%s\" не является целым числом"), {text});
    case TValueType::Number: return TrFormat(Tr("\"%s\" не является числом"), {text});
    // Boolean leaves the switch so that it shares the last return with any value outside the enum.
    case TValueType::Boolean: break;
  }
  return TrFormat(Tr("\"%s\" не является логическим значением"), {text});
}

}  // namespace errtext
