// The sample program folder copied into a temporary folder and started as the
// program starts (options, settings, message database), with the dialog
// service answered by the test and the core's messages recorded.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>

#include "controls/QtString.h"
#include "model/MessageDB.h"
#include "model/TabloOptions.h"
#include "model/uSetup.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"

// Code page 1251 text of a UTF-8 literal.
inline std::string W(const char* utf8) { return FromQString(QString::fromUtf8(utf8)); }

// Types UTF-8 text into a widget key by key (Qt Test types only Latin keys).
inline void Type(QWidget* w, const char* utf8) {
  for (QChar c : QString::fromUtf8(utf8)) {
    const auto key = Qt::Key(c.toUpper().unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
  }
}

class SampleProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    CopySampleProgram(tmp.Native() / "program");
    prog = tmp.File("program");
    InitOptions(prog);
    ::Setup = std::make_unique<TSetup>(prog);
    TMessageDB::GetDefault().LoadFromFile(MessagesFile());
  }
  void TearDown() override {
    TMessageDB::GetDefault().Clear();
    ::Setup.reset();
    ResetOptions();
  }
  std::string MessagesFile() const { return ::Setup->WorkDir + "\\messages.db"; }
  std::filesystem::path WorkNative() const { return tmp.Native() / "program" / "WorkDir"; }

  TTempDir tmp;
  std::string prog;
  TRecordingSink sink;
  TFakeDialogService dialogs;
};

// The form a fake modal run was given.
template <class T>
T& FormOf(QDialog& dialog) {
  return dynamic_cast<T&>(dialog);
}
