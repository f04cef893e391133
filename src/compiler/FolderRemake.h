// Folders of the medium built again with what they hold. For a disk that
// lost blocks of folders a run changed (its write-back failed, or the run
// was killed before it learnt): the file system goes on reading those
// folders from its cache, and writes a folder's block again only when an
// entry in that very block changes, so writing every file again leaves a
// folder's lost index blocks lost. A new folder's blocks are all written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace medium {

// Builds the folder name of parent again: a new folder (of the same mode)
// takes every entry of the old one, moved and not copied, its subfolders
// built again likewise; then the old, empty folder goes and the new one
// takes its name. What the folder holds is not changed.
//
// Kill-safe: the new folder is built beside the old one under
// RemakeName(name) and takes the name only once the old one is empty;
// FinishRemakes, called on the parent before anything else is done there,
// completes a remake cut short at any step, of the folders which names
// (native names). A link, or a folder whose tree
// holds another mount, is left as it is (false). A step that fails throws
// EMediumError naming its path. Names are code page 1251.
bool RemakeFolder(std::string_view parent, std::string_view name);
void FinishRemakes(std::string_view parent, const std::function<bool(std::string_view)>& which);

// "." + name + ".~new": no name the compile or the device uses.
std::string RemakeName(std::string_view name);

// Called before each step of a remake (a folder made, an entry moved, a
// folder removed or renamed); nullptr for none. For tests that stop a
// remake between two steps, as a kill would.
using TRemakeStepCall = void (*)();
void SetRemakeStepCall(TRemakeStepCall call);

}  // namespace medium
