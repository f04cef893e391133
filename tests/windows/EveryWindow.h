// Every window and dialog of the program, made as the program makes it on
// the sample program folder: how each is opened, for the tests that look at
// every window in turn, and the started program they open it in.
#pragma once

#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"
#include "windows/StartUp.h"

// What a test does with a window while it is open.
using TWindowVisitor = std::function<void(QWidget&)>;

class TEveryWindowTest;

struct TWindowRow {
  const char* Name;
  // Makes the window on the started sample program and hands it to the
  // visitor while it is open (a modal dialog while its modal run lasts).
  std::function<void(TEveryWindowTest&, const TWindowVisitor&)> Open;
};

inline void PrintTo(const TWindowRow& row, std::ostream* out) { *out << row.Name; }

// One row a window, main window first.
const std::vector<TWindowRow>& EveryWindowRows();

// The name of a row's test: its name with '_' for all but letters and digits.
std::string WindowRowTestName(const ::testing::TestParamInfo<TWindowRow>& info);

// The sample program folder copied into a temporary folder and started as
// the program starts, with the dialog service answered by the test.
class TEveryWindowTest : public ::testing::TestWithParam<TWindowRow> {
 public:
  std::string Work(const std::string& name) const;
  TProgram& Program() { return *program_; }
  // Runs a function that runs a dialog modally; the visitor is given the
  // dialog while it runs, and the dialog is then cancelled.
  void VisitModal(const std::function<void()>& run, const TWindowVisitor& visit);

  TFakeDialogService dialogs;

 protected:
  void SetUp() override;
  void TearDown() override;

 private:
  TTempDir tmp;
  TRecordingSink sink;
  std::unique_ptr<TProgram> program_;
};
