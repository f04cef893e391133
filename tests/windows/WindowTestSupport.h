// A program folder for window tests: options and settings of a temporary
// folder ("Tablo.ini" as the case gives it, the working folder "WorkDir"
// inside), and a recording message sink, torn down after the case; and the
// current folder changed for a scope.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "model/FileSys.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"

// The current folder for the life of a scope (the program's folder is the
// current one).
class TCurrentDir {
 public:
  explicit TCurrentDir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~TCurrentDir() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

class TWindowTest : public ::testing::Test {
 protected:
  // Settings of a fresh program folder; tabloIni is written first when given.
  void StartProgram(const std::string& tabloIni = "") {
    if (!tabloIni.empty()) tmp.Write("Tablo.ini", tabloIni);
    fsys::ForceDirectories(tmp.File("WorkDir"));
    InitSetup(tmp.Path());
  }
  void SetUp() override { StartProgram(); }
  void TearDown() override {
    ::Setup.reset();
    ResetOptions();
  }
  std::string Work(const std::string& name = "") const {
    return name.empty() ? tmp.File("WorkDir") : fsys::Join(tmp.File("WorkDir"), name);
  }
  static QString Native(const std::string& programPath) {
    return QString::fromStdString(fsys::NativePath(programPath).string());
  }

  TTempDir tmp;
  TRecordingSink sink;
  TFakeDialogService dialogs;
};
