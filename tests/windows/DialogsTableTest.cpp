// Every dialog edits what it is given only when closed with OK: the user
// changes something in each, then ends with OK or with any other close.
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "SampleFixture.h"
#include "controls/AltGlyphEdit.h"
#include "model/BusStopsDB.h"
#include "model/FileSys.h"
#include "model/Route.h"
#include "windows/BusNumForm.h"
#include "windows/BusStopsDBForm.h"
#include "windows/EditVideoPlayList.h"
#include "windows/LanguagesTemplates.h"
#include "windows/MessageDbForm.h"
#include "windows/TabloColors.h"
#include "windows/TemplateConfig.h"

namespace {

// Each case opens one dialog through its usual entry point. The OnExec handler makes a change as
// the user would and then closes with the given result. The case's TRun returns the edited thing
// as text, before and after, so one comparison covers every dialog.
class EveryDialog : public SampleProgram {
 protected:
  // Opens a dialog whose user makes the change and closes with result;
  // yields the edited thing before and after, as text.
  using TRun = std::function<std::pair<std::string, std::string>(int result)>;
  struct TCase {
    const char* Name;
    TRun Run;
  };

  // Ends every line with "\n", so an added or changed line shows in the text.
  std::string Join(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  // Writes the number, name, colour 0, SpCity and all twelve end-stop names (2 × 2 × 3) separated
  // by "|", so a change to any of these changes the text.
  std::string RouteText(const TRoute& r) {
    std::ostringstream s;
    s << r.GetNumber() << '|' << r.GetName() << '|' << int(r.GetColor(0)) << '|' << r.SpCity;
    for (int P = 0; P < 2; ++P)
      for (int w = 0; w < 2; ++w)
        for (int L = 0; L < 3; ++L) s << '|' << r.GetEndStopName(P, w, L);
    return s.str();
  }
  static std::string Words(const TScriptTemplate& t) {
    return t.NumberColor + "|" + t.StopColor + "|" + t.ListColor;
  }
  // Every string with its time, for each language of the given slot, so a changed text or spin
  // value shows.
  static std::string Texts(const TScriptTemplate& t, int slot) {
    std::string s;
    for (const auto& lang : t.Str[slot])
      for (const auto& pair : lang) s += pair.S + ":" + std::to_string(pair.Time) + "|";
    return s;
  }

  // The cases are rebuilt on each call, so their lambdas capture this and read the fixture as the
  // last SetUp left it.
  std::vector<TCase> Cases() {
    return {
        {"messages",
         [this](int result) {
           // A message is added and saved first, so the file already holds an entry whose box can
           // be checked. Lines starts empty, so before is just the file's content.
           TMessageDB::GetDefault().Add(
               TMessageElement::CreateWith("one", "{11111111-2222-3333-4444-555555555555}"));
           TMessageDB::GetDefault().SaveToFile(MessagesFile());
           std::vector<std::string> lines;
           const std::string before = Join(lines) + tmp.Read("program/WorkDir/messages.db");
           dialogs.OnExec = [result](QDialog& d) {
             auto& form = FormOf<TMessageDbForm>(d);
             form.CheckListBox->item(0)->setCheckState(Qt::Checked);
             form.btnAdd->click();
             QTest::keyClicks(form.Edit, "two");
             return result;
           };
           EditMessageLines(nullptr, lines);
           return std::pair(before, Join(lines) + tmp.Read("program/WorkDir/messages.db"));
         }},
        {"stop database, select mode",
         [this](int result) {
           TBusStopsDB db(::Setup->WorkDir + "\\BusStops.db");
           // d starts on item 0. Making row 3 current means that OK hands back a different stop,
           // whose name differs.
           TBusStopDescriptionPtr d = db.GetItem(0);
           const std::string before = d->GetName(0);
           dialogs.OnExec = [result](QDialog& dialog) {
             auto& form = FormOf<TfrmBusStopsDB>(dialog);
             form.ListBox->setCurrentIndex(form.Model->index(3, 0));
             return result;
           };
           SelectStop(nullptr, db, d);
           return std::pair(before, d->GetName(0));
         }},
        {"route parameters",
         [this](int result) {
           TRoute route;
           route.SetNumber("7");
           route.SetEndStopName(0, 0, 0, "A");
           const std::string before = RouteText(route);
           dialogs.OnExec = [result](QDialog& d) {
             auto& form = FormOf<TfrmBusNum>(d);
             form.edBusNum->setText("8");
             form.Edit2->setText("B");
             form.ColorBoxL->setCurrentIndex(3);
             return result;
           };
           EditRouteParams(nullptr, route);
           return std::pair(before, RouteText(route));
         }},
        {"board colours",
         [this](int result) {
           TScriptTemplate t;
           t.NumberColor = "0700";
           const std::string before = Words(t);
           dialogs.OnExec = [result](QDialog& d) {
             FormOf<TTabloColors>(d).ListColor->SetTextColor(12);
             return result;
           };
           TTabloColors form;
           form.Execute(0, t);
           return std::pair(before, Words(t));
         }},
        {"language texts",
         [this](int result) {
           // A copy of template 3 is edited, so the comparison is between the copy before and
           // after Execute.
           TScriptTemplate t = ::Setup->Templates[3];
           const std::string before = Texts(t, 0);
           dialogs.OnExec = [result](QDialog& d) {
             auto& form = FormOf<TfrmLanguagesTemplates>(d);
             form.Edits[4]->setText("%time%");
             form.SpinEdits[4]->setValue(9);
             return result;
           };
           TfrmLanguagesTemplates form;
           form.Execute(t, 0);
           return std::pair(before, Texts(t, 0));
         }},
        {"template settings",
         [this](int result) {
           const std::string before =
               tmp.Read("program/WorkDir/Setup.cfg") + Words(::Setup->Templates[0]);
           dialogs.OnExec = [result](QDialog& d) {
             // Button1 in the template settings opens TTabloColors inside the settings run, so the
             // same handler is called again for that dialog and must tell the two apart.
             if (auto* colours = dynamic_cast<TTabloColors*>(&d)) {
               colours->StopColor->SetTextColor(2);
               return result;  // the colours' own OK saves at once
             }
             auto& form = FormOf<TfrmTemplateConfig>(d);
             form.OuterFrames[0]->rbList->click();
             form.OuterFrames[0]->Button1->click();
             return result;
           };
           EditTemplateConfig(nullptr);
           return std::pair(before,
                            tmp.Read("program/WorkDir/Setup.cfg") + Words(::Setup->Templates[0]));
         }},
        {"video list, after loading a file",
         [this](int result) {
           TVideoPlayList list;
           list.Add("a.avi");
           const std::string before = Join(list.Lines());
           // The playlist file is written and then chosen through the file dialog, so btnLoad
           // changes the list during the run.
           tmp.Write("other.pls", "x.avi\r\ny.avi\r\n");
           dialogs.ChosenFiles = {QString::fromStdString(tmp.Native().string() + "/other.pls")};
           dialogs.OnExec = [result](QDialog& d) {
             FormOf<TfrmEditVideoPlayList>(d).btnLoad->click();
             return result;
           };
           EditVideoPlayList(nullptr, list, true);
           return std::pair(before, Join(list.Lines()));
         }},
    };
  }
};

// Every case runs once with Accepted and once with Rejected. Before each run, TearDown, removing
// the program folder and SetUp rebuild the sample files, so each case starts from the same state.
// OK must change the text, and any other close must leave it equal.
TEST_F(EveryDialog, OkCopiesBackAndEveryOtherCloseChangesNothing) {
  for (int result : {int(QDialog::Accepted), int(QDialog::Rejected)}) {
    for (const TCase& c : Cases()) {
      TearDown();
      std::filesystem::remove_all(tmp.Native() / "program");
      SetUp();
      const auto [before, after] = c.Run(result);
      if (result == QDialog::Accepted)
        EXPECT_NE(after, before) << c.Name << ": OK copied nothing back";
      else
        EXPECT_EQ(after, before) << c.Name << ": Cancel changed it";
    }
  }
}

}  // namespace
