// Every window case runs in the language state the program's start-up gives
// the process when no language is chosen: the Russian locale, by which trees
// and lists sort their texts and widgets write dates, and no catalogue of
// Qt's own texts. The start-up, which some cases run, sets these for the
// whole process and never undoes them (the program runs it once): without
// this, a case after such a case, or on a machine of another locale, sorted
// otherwise than the program does and than the case did alone.
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

class TProgramLanguage : public ::testing::EmptyTestEventListener {
  void OnTestProgramStart(const ::testing::UnitTest&) override {
    if (const char* language = std::getenv("LANGUAGE")) language_ = language;
    messages_ = std::setlocale(LC_MESSAGES, nullptr);
    Reset();
  }
  // After the case's fixture is gone, and with it any program it started.
  void OnTestEnd(const ::testing::TestInfo&) override { Reset(); }

  void Reset() {
    if (language_) setenv("LANGUAGE", language_->c_str(), 1);
    else unsetenv("LANGUAGE");
    std::setlocale(LC_MESSAGES, messages_.c_str());
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    // The start-up's translators are taken out, not deleted: it keeps them
    // and puts them back when it runs again.
    if (QCoreApplication* app = QCoreApplication::instance())
      for (QTranslator* t : app->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly))
        QCoreApplication::removeTranslator(t);
  }

  std::optional<std::string> language_;
  std::string messages_;
};

[[maybe_unused]] const bool kRegistered = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TProgramLanguage);
  return true;
}();

}  // namespace
