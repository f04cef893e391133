/*
 * Turns program paths (code page 1251, "\" separators) into native ones and performs every file
 * access on them. NativePath is the hub: ToNativeText swaps separators and converts to UTF-8. When
 * that exact path is missing, each missing component is looked up without regard to case in its
 * folder's listing, kept in a TFolderListings. Reads pass through ReadablePath, which refuses a
 * name matching several files, and writes go to WriteFileSafely. Failures come back as *error text
 * built from errno, or, for the folder operations, as false with errno set by Failed.
 */
#include "model/FileSys.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include "model/Encoding.h"
#include "model/LocaleText.h"
#include "model/SafeFile.h"
#include "model/Tr.h"

namespace fsys {

namespace {

std::string ToNativeText(std::string_view programPath) {
  std::string s(programPath);
  for (char& c : s)
    if (c == '\\') c = '/';
  return enc::ToUtf8(s);
}

// symlink_status does not follow links, so a link whose target is gone still counts as present. A
// failed query leaves a status that exists() reports as false.
bool Exists(const stdfs::path& p) {
  std::error_code ec;
  return stdfs::exists(stdfs::symlink_status(p, ec));
}

// The entries of folder dir whose names equal name without regard to case,
// in byte order of their names, so that the same one is taken whatever the
// order of the folder's listing.
std::vector<std::string> FindNoCase(const stdfs::path& dir, const std::string& name, TFolderListings* listings) {
  // Without shared listings, a fresh one is made and dropped on each call, so every look-up lists
  // its folder again.
  if (listings) return listings->Find(dir, name);
  TFolderListings once;
  return once.Find(dir, name);
}

// A name of digits, dots, dashes and underscores has no other spelling in
// another case: when it is missing, no other name of the folder is it.
bool CaseFree(const std::string& name) {
  for (char c : name)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')) return false;
  return true;
}

std::string ErrnoText(errtext::TFileStep step, const stdfs::path& p) {
  // errno is copied first, before building the message can run other calls that change it.
  const int e = errno;
  return errtext::NativeFileError(step, p, e);
}

}  // namespace

std::vector<std::string> TFolderListings::Find(const stdfs::path& dir, const std::string& name) {
  // try_emplace adds an empty entry the first time a folder is asked for, and only then is the
  // listing made. So a folder that could not be listed stays empty for this object's life. An
  // empty dir means the working folder.
  auto [folder, added] = folders_.try_emplace(dir);
  if (added) {
    std::error_code ec;
    stdfs::directory_iterator it(dir.empty() ? stdfs::path(".") : dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      std::string have = it->path().filename().string();
      folder->second[AnsiUpperCase(enc::FromUtf8(have))].push_back(std::move(have));
    }
    for (auto& [upper, names] : folder->second) std::sort(names.begin(), names.end());
  }
  auto found = folder->second.find(AnsiUpperCase(enc::FromUtf8(name)));
  return found == folder->second.end() ? std::vector<std::string>() : found->second;
}

stdfs::path NativePath(std::string_view programPath) { return NativePath(programPath, nullptr, nullptr); }

stdfs::path NativePath(std::string_view programPath, std::string* ambiguity) {
  return NativePath(programPath, ambiguity, nullptr);
}

// Example: "Music\abba\song.mp3" with "music/ABBA/Song.mp3" on disk. The exact path is missing, so
// "Music" is looked up in the working folder and becomes "music". Then "abba" becomes "ABBA" and
// "song.mp3" becomes "Song.mp3".
stdfs::path NativePath(std::string_view programPath, std::string* ambiguity, TFolderListings* listings) {
  if (ambiguity) ambiguity->clear();
  stdfs::path exact(ToNativeText(programPath));
  if (exact.empty() || Exists(exact)) return exact;
  // Walk the components, matching each missing one without regard to case.
  stdfs::path result;
  bool matching = true;
  for (const auto& part : exact) {
    std::string name = part.string();
    if (result.empty() && (part == exact.root_path() || name == "/")) {
      result = part;
      continue;
    }
    stdfs::path next = result / part;
    // Once a component is not found, matching stops and the rest is appended as written, since
    // nothing can lie below a missing folder. "." and ".." are never looked up, and a case-free
    // name skips the listing.
    if (matching && !Exists(next) && name != "." && name != "..") {
      std::vector<std::string> found;
      if (!CaseFree(name)) found = FindNoCase(result, name, listings);
      if (found.empty()) {
        matching = false;
      } else {
        next = result / found[0];
        if (found.size() > 1 && ambiguity && ambiguity->empty())
          *ambiguity = "\"" + ProgramPath(result / found[0]) + "\", \"" + ProgramPath(result / found[1]) + "\"";
      }
    }
    result = next;
  }
  return result;
}

std::string ProgramPath(const stdfs::path& native) {
  std::string s = enc::FromUtf8(native.string());
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// If the current folder cannot be read, current_path gives an empty path and this returns "". At
// the root, "/" becomes "\", which is kept because it is one character.
std::string CurrentDir() {
  std::error_code ec;
  return ExcludeTrailingBackslash(ProgramPath(stdfs::current_path(ec)));
}

// Example: "D:\Music" and "\a.mp3" give "D:\Music\a.mp3". With an empty dir, the name is returned
// with any leading "\" kept.
std::string Join(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out = IncludeTrailingBackslash(dir);
  while (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  return out + std::string(name);
}

// Examples: "C:\a\b.mp3" gives "C:\a"; "C:\b.mp3" gives "C:\", keeping the separator after a drive
// colon; "\x" gives "\"; "C:b" gives "C:".
std::string ExtractFileDir(std::string_view path) {
  auto p = path.find_last_of("\\:");
  if (p == std::string_view::npos) return "";
  if (p > 0 && path[p] == '\\' && path[p - 1] != ':' && p != 0) return std::string(path.substr(0, p));
  return std::string(path.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view path) {
  auto p = path.find_last_of("\\:");
  return std::string(p == std::string_view::npos ? path : path.substr(p + 1));
}

std::string ExtractFileExt(std::string_view path) {
  auto p = path.find_last_of(".\\:");
  if (p == std::string_view::npos || path[p] != '.') return "";
  return std::string(path.substr(p));
}

std::string ChangeFileExt(std::string_view path, std::string_view ext) {
  auto p = path.find_last_of(".\\:");
  std::string base(p != std::string_view::npos && path[p] == '.' ? path.substr(0, p) : path);
  return base + std::string(ext);
}

std::string IncludeTrailingBackslash(std::string_view path) {
  std::string s(path);
  if (s.empty() || s.back() != '\\') s += '\\';
  return s;
}

std::string ExcludeTrailingBackslash(std::string_view path) {
  std::string s(path);
  if (s.size() > 1 && s.back() == '\\') s.pop_back();
  return s;
}

bool FileExists(std::string_view path) {
  std::error_code ec;
  return stdfs::is_regular_file(NativePath(path), ec);
}

bool DirectoryExists(std::string_view path) {
  std::error_code ec;
  return stdfs::is_directory(NativePath(path), ec);
}

bool PathExists(std::string_view path) { return Exists(NativePath(path)); }

namespace {

// The native path of a file to read; false, with the names, when the name
// matches several files that differ only in case: which of them was meant
// cannot be told, and taking either silently could read the wrong one.
bool ReadablePath(std::string_view path, stdfs::path& p, std::string* error,
                  TFolderListings* listings = nullptr) {
  std::string ambiguity;
  p = NativePath(path, &ambiguity, listings);
  if (ambiguity.empty()) return true;
  if (error)
    *error = TrFormat(Tr("Имени \"%s\" соответствует несколько файлов: %s"),
                      {errtext::ShownNativePath(ToNativeText(path)), ambiguity});
  return false;
}

}  // namespace

bool ReadFile(std::string_view path, std::string& out, std::string* error) {
  return ReadFile(path, out, error, nullptr);
}

bool ReadFile(std::string_view path, std::string& out, std::string* error, TFolderListings* listings) {
  stdfs::path p;
  if (!ReadablePath(path, p, error, listings)) return false;
  std::ifstream in(p, std::ios::binary);
  if (!in) {
    if (error) *error = ErrnoText(errtext::TFileStep::Open, p);
    return false;
  }
  std::ostringstream buffer;
  // An empty file skips the copy, because inserting a stream buffer that gives no characters marks
  // buffer as failed. Only bad() counts as a read failure; reaching the end is normal. On any
  // failure out is left untouched.
  if (in.peek() != std::ifstream::traits_type::eof()) buffer << in.rdbuf();
  std::string data = std::move(buffer).str();
  if (in.bad()) {
    if (error) *error = ErrnoText(errtext::TFileStep::Read, p);
    return false;
  }
  out = std::move(data);
  return true;
}

// data and size are reset first, so every failure leaves null and 0. On true with data non-null,
// the caller owns the buffer and frees it with release.
bool ReadFileBuffer(std::string_view path, void* (*allocate)(std::size_t),
                    void (*release)(void*), char*& data, std::size_t& size,
                    std::string* error) {
  data = nullptr;
  size = 0;
  stdfs::path p;
  if (!ReadablePath(path, p, error)) return false;
  int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = ErrnoText(errtext::TFileStep::Open, p);
    return false;
  }
  struct stat st {};
  bool whole = false;
  // The fast path, for a plain non-empty file of known size, uses one buffer of that size, filled
  // by read calls retried on EINTR. A read of 0 before the end means the file shrank, and what was
  // read is kept.
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    auto want = static_cast<std::size_t>(st.st_size);
    data = static_cast<char*>(allocate(want));
    std::size_t got = 0;
    bool failed = !data;
    while (!failed && got < want) {
      ssize_t n = ::read(fd, data + got, want - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed = n < 0;
        break;
      }
      got += static_cast<std::size_t>(n);
    }
    char more = 0;
    // A file that grew while it was read is read again as a stream below.
    whole = !failed && (got < want || ::read(fd, &more, 1) == 0);
    if (whole) {
      size = got;
    } else if (data) {
      release(data);
      data = nullptr;
    }
  }
  ::close(fd);
  if (whole) return true;
  // Not a plain file, an empty or a changing one: read as a stream.
  std::string text;
  if (!ReadFile(path, text, error)) return false;
  if (text.empty()) return true;
  data = static_cast<char*>(allocate(text.size()));
  if (!data) {
    if (error) *error = errtext::FileError(errtext::TFileStep::Read, path, ENOMEM);
    return false;
  }
  std::memcpy(data, text.data(), text.size());
  size = text.size();
  return true;
}

bool WriteFileAtomic(std::string_view path, std::string_view data, std::string* error) {
  return WriteFileSafely(NativePath(path), path, data, TSafeFileOptions{}, error);
}

bool CopyFileAtomic(std::string_view from, std::string_view to, std::string* error) {
  std::string data;
  if (!ReadFile(from, data, error)) return false;
  return WriteFileAtomic(to, data, error);
}

// These report a failure through errno as the system calls do, so that the
// reason told is this failure's and not one left by an earlier call.
namespace {

bool Failed(const std::error_code& ec, int otherwise) {
  // An ec from std::filesystem carries the system's errno value; otherwise is used when the call
  // failed without one. It always returns false, so callers return it directly.
  errno = ec ? ec.value() : otherwise;
  return false;
}

}  // namespace

bool DeleteFile(std::string_view path) {
  std::error_code ec;
  stdfs::path p = NativePath(path);
  // The link itself is tested, so a link to a folder is removed as a link. A real folder is
  // refused with EISDIR rather than removed when empty. remove returns false with no error when
  // nothing was there, hence ENOENT.
  if (stdfs::is_directory(stdfs::symlink_status(p, ec))) return Failed({}, EISDIR);
  if (stdfs::remove(p, ec)) return true;
  return Failed(ec, ENOENT);
}

bool CreateDir(std::string_view path) {
  std::error_code ec;
  // create_directory returns false without an error when the folder already exists, and that is
  // reported as EEXIST.
  if (stdfs::create_directory(NativePath(path), ec)) return true;
  return Failed(ec, EEXIST);
}

bool ForceDirectories(std::string_view path) {
  std::error_code ec;
  stdfs::path p = NativePath(path);
  stdfs::create_directories(p, ec);
  // The creation's error is saved because is_directory overwrites ec. Success is judged by a
  // folder existing afterwards, so one already there counts; a file in its place gives ENOTDIR.
  const std::error_code made = ec;
  if (stdfs::is_directory(p, ec)) return true;
  return Failed(made ? made : ec, ENOTDIR);
}

bool RemoveTree(std::string_view path) {
  std::error_code ec;
  stdfs::path p = NativePath(path);
  // remove_all does not follow symbolic links: a link is removed, not its target.
  stdfs::remove_all(p, ec);
  // A path that was never there also succeeds. Something left behind without an error is reported
  // as ENOTEMPTY.
  if (!ec && !Exists(p)) return true;
  return Failed(ec, ENOTEMPTY);
}

std::vector<TDirEntry> ListDir(std::string_view path) {
  std::vector<TDirEntry> out;
  std::error_code ec;
  stdfs::directory_iterator it(NativePath(path), ec), end;
  if (ec) return out;
  for (; it != end; it.increment(ec)) {
    if (ec) break;
    TDirEntry e;
    e.Name = enc::FromUtf8(it->path().filename().string());
    struct stat st {};
    e.IsLink = it->is_symlink(ec);
    // lstat describes a link itself, so a link to a folder has IsDir false. When lstat fails,
    // IsDir, Size and ModTime keep their defaults.
    if (::lstat(it->path().c_str(), &st) == 0) {
      e.IsDir = S_ISDIR(st.st_mode);
      e.Size = static_cast<std::uint64_t>(st.st_size);
      e.ModTime = st.st_mtime;
    }
    out.push_back(std::move(e));
  }
  return out;
}

long long FileSize(std::string_view path) {
  struct stat st {};
  if (::stat(NativePath(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return st.st_size;
}

std::time_t FileTime(std::string_view path) {
  struct stat st {};
  // stat follows links, and any failure gives 0.
  if (::stat(NativePath(path).c_str(), &st) != 0) return 0;
  return st.st_mtime;
}

}  // namespace fsys
