/*
 * Builds the chooser's folder tree and file lists from fsys::ListDir and turns highlighted list
 * lines into a selection. A TDir owns its sub-folders and files through unique_ptr lists, and each
 * child keeps a raw Parent pointer back to it. Rescanning a list releases the old children, so
 * pointers taken from them, such as TFolderEntry::Dir, last only until that folder's next scan.
 * Folders and files are both ordered by SortByName, and file names go through the upper-cased
 * wildcard matcher. ListFolder rescans the folder's files on every call, then lists them after its
 * sub-folders.
 */
#include "model/FolderModel.h"

#include <algorithm>
#include <utility>

#include "model/FileSys.h"
#include "model/LocaleText.h"

namespace {

// Pairs each element with its upper-cased name, so AnsiUpperCase runs once per element. It
// stable-sorts the pairs by plain string comparison of those keys, so names equal after
// upper-casing keep their disk order, then moves the pointers back into the same slots of list.
template <class T>
void SortByName(std::vector<std::unique_ptr<T>>& list) {
  std::vector<std::pair<std::string, std::unique_ptr<T>>> keyed;
  keyed.reserve(list.size());
  for (auto& e : list) keyed.emplace_back(AnsiUpperCase(e->Name), std::move(e));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) list[i] = std::move(keyed[i].second);
}

// Both texts upper-cased already.
bool Match(std::string_view name, std::string_view mask) {
  // Greedy matching that remembers the last '*' seen (starM) and where the name stood then
  // (starN); on a mismatch the star takes one more character and matching resumes after it.
  // Example: "AB.TXT" against "*.TXT" retries from n = 1, then n = 2, and matches from the dot on.
  std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++n;
      ++m;
    } else if (m < mask.size() && mask[m] == '*') {
      starM = m++;
      starN = n;
    } else if (starM != std::string_view::npos) {
      m = starM + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

// Both texts upper-cased already. As the platform's masks do, "x.*" also
// takes "x".
bool MatchUpper(std::string_view n, std::string_view m) {
  // Example: "README" fails "*.*" itself, has no dot, and then matches the "*" left once the ".*"
  // is cut off.
  if (Match(n, m)) return true;
  return m.size() >= 2 && m.substr(m.size() - 2) == ".*" && n.find('.') == std::string_view::npos &&
         Match(n, m.substr(0, m.size() - 2));
}

}  // namespace

TFile::TFile(std::string fullName, TDir* parent)
    : Name(fsys::ExtractFileName(fullName)), FullName(std::move(fullName)), Parent(parent) {}

TDir::TDir(std::string fullName, int level, TDir* parent) : TFile(std::move(fullName), parent) {
  // Level 0 and below read their sub-folders now and hand level + 1 to each child. A tree built at
  // level 0 therefore holds children that have no Dirs of their own until ScanSubFolders or
  // RescanChildren runs for them.
  if (level < 1) ScanSubFolders(level);
}

void TDir::ScanSubFolders(int level) {
  // Clearing first releases the old sub-folders and everything below them, so each rescan rebuilds
  // the list from the disk.
  Dirs.clear();
  for (const fsys::TDirEntry& e : fsys::ListDir(FullName))
    if (e.IsDir) Dirs.push_back(std::make_unique<TDir>(fsys::Join(FullName, e.Name), level + 1, this));
  SortByName(Dirs);
}

void TDir::RescanChildren() {
  // Level 0 here makes each sub-folder read its own sub-folders, which are created at level 1 and
  // so read no further.
  for (auto& d : Dirs) d->ScanSubFolders(0);
}

void TDir::ScanFiles(const std::vector<std::string>& masks, std::string_view filter) {
  Files.clear();
  std::vector<std::string> upperMasks;
  // Masks and filter are upper-cased once, not per entry.
  for (const auto& m : masks) upperMasks.push_back(AnsiUpperCase(m));
  std::string upperFilter = AnsiUpperCase(filter);
  for (const fsys::TDirEntry& e : fsys::ListDir(FullName)) {
    if (e.IsDir) continue;
    std::string upper = AnsiUpperCase(e.Name);
    // The filter is a plain substring test on the upper-cased name; an empty filter skips it.
    if (!upperFilter.empty() && upper.find(upperFilter) == std::string::npos) continue;
    // An empty masks list matches nothing, so the folder then lists no files.
    bool matched = std::any_of(upperMasks.begin(), upperMasks.end(),
                               [&](const std::string& m) { return MatchUpper(upper, m); });
    if (matched) Files.push_back(std::make_unique<TFile>(fsys::Join(FullName, e.Name), this));
  }
  SortByName(Files);
}

bool MatchesMask(std::string_view name, std::string_view mask) {
  return MatchUpper(AnsiUpperCase(name), AnsiUpperCase(mask));
}

std::vector<TFolderEntry> ListFolder(TDir& dir, const std::vector<std::string>& masks,
                                     std::string_view filter) {
  std::vector<TFolderEntry> out;
  // The Up line carries the parent as its Dir, so opening it walks one level up.
  if (dir.Parent) out.push_back({TFolderEntryKind::Up, "..", dir.Parent->FullName, dir.Parent});
  // Dirs and Files are in upper-cased name order already.
  for (auto& d : dir.Dirs) out.push_back({TFolderEntryKind::Dir, d->Name, d->FullName, d.get()});
  dir.ScanFiles(masks, filter);
  for (auto& f : dir.Files) out.push_back({TFolderEntryKind::File, f->Name, f->FullName, nullptr});
  return out;
}

void SelectEntries(const std::vector<const TFolderEntry*>& selected, TFileSelection& selection,
                   bool filesOnly) {
  selection.Files.clear();
  int lines = 0;
  bool fileSeen = false;
  for (const TFolderEntry* e : selected) {
    const bool file = e->Kind == TFolderEntryKind::File;
    // Folders are skipped when filesOnly is set, and the ".." line always is, so neither counts
    // toward lines.
    if (!file && (filesOnly || e->Kind == TFolderEntryKind::Up)) continue;
    if (file && !fileSeen) {
      selection.FileName = e->FullName;
      fileSeen = true;
    }
    ++lines;
    // Paths stop at kMaxSelectedPaths while lines keeps counting, and FileCount is then capped at
    // kMaxSelectedCount: 150 highlighted files give 100 paths and a FileCount of 99.
    if (static_cast<int>(selection.Files.size()) < kMaxSelectedPaths)
      selection.Files.push_back(e->FullName);
  }
  selection.FileCount = std::min(lines, kMaxSelectedCount);
}
