// The route editor. It reads no arguments: the current folder is the
// program folder.
#include "controls/GuardedApplication.h"
#include "windows/StartUp.h"

int main(int argc, char** argv) {
  TGuardedApplication app(argc, argv);
  TProgram program;
  return program.Run();
}
