// The route editor. It reads no arguments: the current folder is the
// program folder.
#include <QApplication>

#include "windows/StartUp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TProgram program;
  return program.Run();
}
