/*
 * Holds the open project and the name of its file, and helps the project and compile screens. New
 * makes a project with one default group, marked unmodified. Open replaces the project only when
 * the file reads as one, and Save and SaveAs write to the remembered name. Free functions delete
 * selected tree nodes while keeping at least one group, count a folder's entries, and build the
 * compile folder question and the done text with word forms chosen by count.
 */
#include "model/ProjectOperations.h"

#include <algorithm>
#include <utility>

#include "model/CountText.h"
#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/Tr.h"

std::string DefaultGroupName() { return "Группа 1"_cp; }

// Cuts at kGroupNameLength bytes; a shorter name comes back whole.
std::string CutGroupName(const std::string& name) { return name.substr(0, kGroupNameLength); }

TProjectSession::TProjectSession() { New(); }

void TProjectSession::New() {
  project_ = std::make_unique<TProject>();
  project_->AddGroup(DefaultGroupName());
  // AddGroup marked the project modified, so a new session would otherwise count as unsaved.
  project_->ClearModified();
  fileName_.clear();
}

bool TProjectSession::Open(const std::string& fileName, const std::string& baseDir) {
  std::string error;
  std::unique_ptr<TProject> read = TProject::CreateFromFile(fileName, baseDir, &error);
  if (!read) {
    // With no reason given, the path alone is shown.
    ShowError(error.empty() ? errtext::ShownPath(fileName) : error);
    return false;
  }
  // On failure, the old project and file name stay as they were.
  project_ = std::move(read);
  fileName_ = fileName;
  return true;
}

bool TProjectSession::Save(const std::string& baseDir) {
  // With no file name yet, nothing is written; the caller must use SaveAs.
  if (fileName_.empty()) return false;
  return project_->SaveToFile(fileName_, baseDir) && !project_->Modified;
}

bool TProjectSession::SaveAs(const std::string& fileName, const std::string& baseDir) {
  if (fileName.empty()) return false;
  // The new name is kept even when the save fails.
  fileName_ = fileName;
  return Save(baseDir);
}

bool HasGroupNode(const std::vector<TProjectNode>& nodes) {
  for (const TProjectNode& n : nodes)
    if (n.Group && !n.Item) return true;
  return false;
}

namespace {

int GroupIndex(const TProject& project, const TProjectGroup* group) {
  for (int g = 0; g < project.GroupCount(); ++g)
    if (project.GetGroup(g) == group) return g;
  return -1;
}

int ItemIndex(const TProjectGroup& group, const TProjectItem* item) {
  for (int i = 0; i < group.ItemCount(); ++i)
    if (group.GetItem(i) == item) return i;
  return -1;
}

}  // namespace

TDeleteResult DeleteProjectNodes(TProject& project, const std::vector<TProjectNode>& nodes) {
  TDeleteResult result;
  // Nodes beyond kMaxDeletedNodes are ignored.
  const std::size_t taken = std::min<std::size_t>(nodes.size(), kMaxDeletedNodes);
  for (std::size_t k = 0; k < taken; ++k) {
    const TProjectNode& n = nodes[k];
    // Groups and items are looked up by pointer each time, because earlier deletions shift
    // indexes. A node whose group was already deleted is skipped.
    const int g = GroupIndex(project, n.Group);
    if (g < 0) continue;
    if (!n.Item) {
      project.DeleteGroup(g);
    } else {
      const int i = ItemIndex(*n.Group, n.Item);
      // An item that was already deleted is skipped and not counted.
      if (i < 0) continue;
      n.Group->DeleteItem(i);
    }
    ++result.Deleted;
  }
  // The project is never left without a group; a default one is added.
  if (project.GroupCount() == 0) {
    project.AddGroup(DefaultGroupName());
    result.DefaultGroupAdded = true;
  }
  return result;
}

TFolderContents CountFolderContents(const std::string& folder) {
  TFolderContents c;
  for (const fsys::TDirEntry& e : fsys::ListDir(folder)) {
    if (e.IsDir) {
      ++c.Folders;
    } else {
      ++c.Files;
      // Only file sizes are summed; folders count as entries only.
      c.Bytes += e.Size;
    }
  }
  return c;
}

std::string CompileFolderQuestion(const std::string& folder, const TFolderContents& contents) {
  // An empty folder needs no question, so the empty string is returned.
  if (contents.Folders + contents.Files == 0) return "";
  return TrFormat(Tr("Папка %s содержит папки: %s; файлы: %s. Вы уверены, что хотите использовать данную папку?"),
                  {errtext::ShownPath(folder), std::to_string(contents.Folders), std::to_string(contents.Files)});
}

std::string CompileDoneText(int routes, long long files, long long written, const std::string& folderShown) {
  const std::string r = std::to_string(routes), f = std::to_string(files);
  std::string routesText, filesText;
  // CountFormOf picks the Russian noun form for each count.
  switch (CountFormOf(routes)) {
    case TCountForm::One: routesText = TrFormat(Tr("%s маршрут"), {r}); break;
    case TCountForm::Few: routesText = TrFormat(Tr("%s маршрута"), {r}); break;
    case TCountForm::Many: routesText = TrFormat(Tr("%s маршрутов"), {r}); break;
  }
  switch (CountFormOf(files)) {
    case TCountForm::One: filesText = TrFormat(Tr("%s файл"), {f}); break;
    case TCountForm::Few: filesText = TrFormat(Tr("%s файла"), {f}); break;
    case TCountForm::Many: filesText = TrFormat(Tr("%s файлов"), {f}); break;
  }
  return TrFormat(Tr("Файлы для записи подготовлены: %s; в папке %s %s; записано в этот раз: %s"),
                  {routesText, folderShown, filesText, std::to_string(written)});
}
