/*
 * Builds a folder of the medium again by moving its entries into a new sibling named by
 * RemakeName, then renaming that sibling onto the emptied original. RemakeFolder checks that the
 * folder is a real folder on its parent's file system with no mount in its tree, and Complete then
 * runs MoveInto and the closing rename. FinishRemakes finds leftover ".name.~new" folders and runs
 * the same Complete, which resumes from whatever step a run stopped at. Step calls the test hook
 * before each change on disk.
 */
#include "compiler/FolderRemake.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/MediumFile.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"

namespace medium {

namespace {

namespace fs = std::filesystem;
using errtext::TFileStep;

constexpr std::string_view kPrefix = ".", kSuffix = ".~new";

// One hook for every remake in the process.
TRemakeStepCall g_stepCall = nullptr;

void Step() {
  if (g_stepCall) g_stepCall();
}

// Reads errno, so it must come right after the failing call.
[[noreturn]] void Fail(TFileStep step, const fs::path& path) {
  throw EMediumError(errtext::NativeFileError(step, path, errno));
}

// Every entry of a folder by its name on the disk.
std::vector<TFolderName> Entries(const fs::path& dir) {
  std::vector<TFolderName> out;
  if (!ListNative(dir, out)) Fail(TFileStep::Read, dir);
  return out;
}

// The folder and every folder in its tree are of the file system dev, and
// none is a mount (which could not be emptied nor renamed).
bool OneFileSystem(const fs::path& dir, dev_t dev) {
  struct statx sx {};
  // AT_SYMLINK_NOFOLLOW stats a link itself, so a link to another device fails the check.
  if (::statx(AT_FDCWD, dir.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &sx) != 0) Fail(TFileStep::Read, dir);
  if (::makedev(sx.stx_dev_major, sx.stx_dev_minor) != dev) return false;
#ifdef STATX_ATTR_MOUNT_ROOT
  // Counted only when the kernel reports the attribute in its mask.
  if ((sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT)) return false;
#endif
  for (const auto& e : Entries(dir))
    if (e.IsDir && !OneFileSystem(dir / e.Name, dev)) return false;
  return true;
}

// Moves every entry of from into to (made, with from's mode, when it is
// not there yet), folders by their entries, and removes from.
void MoveInto(const fs::path& from, const fs::path& to) {
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) Fail(TFileStep::Read, from);
  Step();
  // EEXIST is accepted so that a resumed remake goes on filling the folder a cut-short run made.
  if (::mkdir(to.c_str(), st.st_mode & 07777) != 0 && errno != EEXIST) Fail(TFileStep::CreateFolder, to);
  for (const auto& e : Entries(from)) {
    if (e.IsDir) {
      // Subfolders are moved entry by entry, never renamed whole, so every folder of the tree is
      // new.
      MoveInto(from / e.Name, to / e.Name);
      continue;
    }
    Step();
    // Renaming within one file system is what OneFileSystem made sure of.
    if (::rename((from / e.Name).c_str(), (to / e.Name).c_str()) != 0) Fail(TFileStep::Replace, from / e.Name);
  }
  Step();
  // rmdir succeeds only once from is empty.
  if (::rmdir(from.c_str()) != 0) Fail(TFileStep::Delete, from);
}

bool IsFolder(const fs::path& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Complete(const fs::path& old, const fs::path& made) {
  // Old is already gone when a run stopped after its rmdir; then only the rename remains.
  if (IsFolder(old)) MoveInto(old, made);
  Step();
  if (::rename(made.c_str(), old.c_str()) != 0) Fail(TFileStep::Replace, made);
}

}  // namespace

std::string RemakeName(std::string_view name) {
  // "Music" gives ".Music.~new".
  return std::string(kPrefix) + std::string(name) + std::string(kSuffix);
}

void SetRemakeStepCall(TRemakeStepCall call) { g_stepCall = call; }

bool RemakeFolder(std::string_view parent, std::string_view name) {
  const fs::path parentNative = fsys::NativePath(parent);
  const fs::path old = fsys::NativePath(fsys::Join(parent, name));
  struct stat top {}, st {};
  // A missing parent or folder, a link or a non-folder gives false with nothing changed.
  if (::lstat(parentNative.c_str(), &top) != 0 || ::lstat(old.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return false;
  // Compared with the parent's device, since the new folder is made in the parent.
  if (!OneFileSystem(old, top.st_dev)) return false;
  Complete(old, parentNative / RemakeName(old.filename().string()));
  return true;
}

void FinishRemakes(std::string_view parent, const std::function<bool(std::string_view)>& which) {
  const fs::path parentNative = fsys::NativePath(parent);
  // No parent, nothing to finish.
  if (!IsFolder(parentNative)) return;
  for (const auto& e : Entries(parentNative)) {
    const std::string_view n = e.Name;
    // The length check keeps the inner name non-empty: ".Music.~new" yields "Music".
    if (!e.IsDir || n.size() <= kPrefix.size() + kSuffix.size() || !n.starts_with(kPrefix) || !n.ends_with(kSuffix))
      continue;
    const std::string name(n.substr(kPrefix.size(), n.size() - kPrefix.size() - kSuffix.size()));
    // "." and ".." come from names like "...~new" and are never completed; which picks the rest.
    if (name == "." || name == ".." || !which(name)) continue;
    Complete(parentNative / name, parentNative / e.Name);
  }
}

}  // namespace medium
