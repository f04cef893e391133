// The one file-system layer. The program keeps paths in its own form: code
// page 1251, "\" as separator, ".\" for the working folder once resolved by
// the caller. Every access goes through here: the path is turned into a native
// one ("\" -> "/", UTF-8 names) and, when the exact name is missing, each
// component is found again without regard to case, as the original file
// system did.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fsys {

namespace stdfs = std::filesystem;

// Native path of a program path; components that exist in another case are
// taken as they are on disk.
stdfs::path NativePath(std::string_view programPath);
// The same; where the exact name is missing and more than one name matches
// without regard to case, the first in byte order is taken and *ambiguity
// gets the first two of them (else it is cleared).
stdfs::path NativePath(std::string_view programPath, std::string* ambiguity);
// Listings of folders kept for many look-ups in the same folders (the names
// one playlist expansion reads): a name missing as written is looked for in
// its folder's listing, made once, not once per name. For one task only: a
// file made or removed after a folder was listed is not seen in the listing.
class TFolderListings {
 public:
  // The entries of the native folder dir whose names equal name without
  // regard to case, in byte order of their names.
  std::vector<std::string> Find(const stdfs::path& dir, const std::string& name);

 private:
  // By folder: the names by their upper-case code page 1251 form.
  std::map<stdfs::path, std::map<std::string, std::vector<std::string>>> folders_;
};
// NativePath, the folders listed through listings.
stdfs::path NativePath(std::string_view programPath, std::string* ambiguity, TFolderListings* listings);
// Program form of a native path ("/" -> "\", UTF-8 -> code page 1251).
std::string ProgramPath(const stdfs::path& native);

// The current folder in program form, without a trailing "\".
std::string CurrentDir();

// Joins two program paths with exactly one "\" between them.
std::string Join(std::string_view dir, std::string_view name);
// The parent folder of a program path ("" when it has none) and the last name.
std::string ExtractFileDir(std::string_view path);
std::string ExtractFileName(std::string_view path);
// The extension with its dot (".mp3"), or "" when the last name has no dot.
std::string ExtractFileExt(std::string_view path);
std::string ChangeFileExt(std::string_view path, std::string_view ext);
std::string IncludeTrailingBackslash(std::string_view path);
std::string ExcludeTrailingBackslash(std::string_view path);

bool FileExists(std::string_view path);       // a regular file
bool DirectoryExists(std::string_view path);  // a folder
bool PathExists(std::string_view path);

// Reads a whole file; false (and *error set) when it cannot be read, or when
// its name, missing as written, matches several files in another case.
bool ReadFile(std::string_view path, std::string& out, std::string* error = nullptr);
// ReadFile, the folders listed through listings.
bool ReadFile(std::string_view path, std::string& out, std::string* error, TFolderListings* listings);
// ReadFile into memory from allocate (released with release), for a parser
// that takes the buffer over: no copy of the text. *data is null for an
// empty file.
bool ReadFileBuffer(std::string_view path, void* (*allocate)(std::size_t),
                    void (*release)(void*), char*& data, std::size_t& size,
                    std::string* error = nullptr);

// Writes a whole file crash-safely: the data goes to a temporary file in the
// same folder, is flushed to disk and renamed over the old file. On failure
// the old file is left as it was, the temporary one removed, *error set.
bool WriteFileAtomic(std::string_view path, std::string_view data, std::string* error = nullptr);

// Copies a file through WriteFileAtomic's temporary-and-rename steps.
bool CopyFileAtomic(std::string_view from, std::string_view to, std::string* error = nullptr);

bool DeleteFile(std::string_view path);
bool CreateDir(std::string_view path);       // one level
bool ForceDirectories(std::string_view path);  // every missing level
// Removes a folder and everything in it, following no symbolic link.
bool RemoveTree(std::string_view path);

struct TDirEntry {
  std::string Name;  // code page 1251, no folder part
  bool IsDir = false;
  bool IsLink = false;
  std::uint64_t Size = 0;
  std::time_t ModTime = 0;
};
// The entries of a folder, "." and ".." left out, in no particular order.
std::vector<TDirEntry> ListDir(std::string_view path);

// Size of a file, or -1 when it does not exist.
long long FileSize(std::string_view path);
// Modification time of a file in seconds since 1970, or 0 when it does not exist.
std::time_t FileTime(std::string_view path);

}  // namespace fsys
