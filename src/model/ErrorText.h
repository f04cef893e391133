// Texts of failures as the user reads them: the reason a system call or the
// XML parser gave, in the interface language (code page 1251), and the paths
// in them as the user's system writes them. The model keeps its paths in the
// "\" form; only a message shows the native one.
#pragma once

#include <pugixml.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace errtext {

// Why a system call failed with the errno value e. The common values have a
// text of the program's own; any other gives the system's text and number.
std::string ErrnoReason(int e);

// What pugixml's status means.
std::string XmlStatusReason(pugi::xml_parse_status status);
// "ошибка XML: <reason> (позиция <offset>)" for a failed parse.
std::string XmlParseError(const pugi::xml_parse_result& result);

// A program path as the user's system writes it ("/home/..."), with the
// names that exist in another case as they are on disk.
std::string ShownPath(std::string_view programPath);
// A native path in the form of messages (code page 1251).
std::string ShownNativePath(const std::filesystem::path& native);

// The step of a file operation that failed.
enum class TFileStep { Open, Read, Write, Create, CreateFolder, Replace, Delete, Copy, SetTime, Flush };

// "Не удалось <step> "<shown path>": <reason of e>".
std::string FileError(TFileStep step, std::string_view programPath, int e);
std::string NativeFileError(TFileStep step, const std::filesystem::path& native, int e);

// Faults in the content of a file read (names as in the file, UTF-8 or
// ASCII as pugixml gives them; texts code page 1251).
std::string NoElementText(std::string_view element);
std::string MissingAttributeText(std::string_view element, std::string_view attribute);
std::string IndexOutOfRangeText(std::string_view element, long long index);
// The same for another attribute than "Index".
std::string ValueOutOfRangeText(std::string_view element, std::string_view attribute, long long value);
enum class TValueType { Integer, Number, Boolean };
std::string NotAValueText(std::string_view text, TValueType type);

}  // namespace errtext
