#include "boards/ui/ScriptEditor.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTest>
#include <gtest/gtest.h>

#include "boards/ScriptService.h"
#include "boards/ui/SavePrompt.h"
#include "boards/ui/StrTree.h"
#include "boards/ui/VisEdit.h"
#include "controls/VisBtn.h"
#include "controls/VisCombo.h"
#include "model/Encoding.h"
#include "model/TabloOptions.h"
#include "support/TestSupport.h"
#include "support/qt/FakeDialogService.h"

namespace {

class ScriptEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetOptions();
    TabloLength.fill(0);
    TabloLength[0] = 16;
    TabloHeight[0] = 2;
    svc.StartDir = dir.Path();
    auto f = std::make_unique<TMyFont>(8, 8);
    f->SetName("A8");
    for (char c : {'A', 'B', 'C', ' '}) f->AddChar(static_cast<std::uint8_t>(c), 0);
    svc.FontsLib.Fonts().Add(std::move(f));
    svc.CreateDefaultScript();
    board = svc.Root().GetChild(0)->GetChild(0);
    block = board->AddChild(BlockCaption(), "");
    block->Pause = 256;
    item = svc.AddTextItem(block, "/C0700/F000AB", 18, 4, 0x0150, "0700", 0);
    svc.Modified = false;
    editor = std::make_unique<TfrmTabMain>(svc);
  }
  void TearDown() override {
    editor.reset();
    ResetOptions();
  }

  // The save prompt answered with a button; the editor's own run does what
  // the test gives.
  void Play(std::function<void(TfrmTabMain&)> inEditor, const char* saveAnswer) {
    fake.OnExec = [this, inEditor, saveAnswer](QDialog& d) {
      if (auto* e = qobject_cast<TfrmTabMain*>(&d)) {
        e->setResult(0);
        inEditor(*e);
        return e->result();
      }
      if (qobject_cast<TSaveForm*>(&d)) {
        ++prompts;
        d.setResult(0);
        d.findChild<TVisBtn*>(QString::fromLatin1(saveAnswer))->Click();
        return d.result();
      }
      return 0;
    };
  }

  void SelectNode(TStrNode* n) {
    editor->stTree->SetSelected(n);
    editor->stTreeSelect();
  }

  TTempDir dir;
  TRecordingSink sink;
  TFakeDialogService fake;
  TScriptService svc;
  TStrNode* board = nullptr;
  TStrNode* block = nullptr;
  TStrNode* item = nullptr;
  std::unique_ptr<TfrmTabMain> editor;
  int prompts = 0;
};

TEST_F(ScriptEditorTest, EditScriptThroughTheWindow) {
  std::string input;
  svc.SaveScripts("", input);
  std::string result;

  // Cancel ("Нет" at the prompt): the input byte for byte.
  Play([&](TfrmTabMain& e) {
    e.stTree->SetSelected(e.Service().Root().GetChild(0)->GetChild(0));
    e.btnAddStr->Click();
    e.reject();
  }, "NoBtn");
  svc.EditScript(input, false, result);
  EXPECT_EQ(result, input);
  EXPECT_EQ(prompts, 1);

  // OK ("Да"): the edited script.
  Play([&](TfrmTabMain& e) {
    e.stTree->SetSelected(e.Service().Root().GetChild(0)->GetChild(0));
    e.btnAddStr->Click();
    e.reject();
  }, "YesBtn");
  svc.EditScript(input, false, result);
  ASSERT_TRUE(svc.LoadScripts("", result, true));
  EXPECT_EQ(svc.Root().GetChild(0)->GetChild(0)->Count(), 2);

  // Cancel at the prompt keeps the window open.
  Play([&](TfrmTabMain& e) {
    e.stTree->SetSelected(e.Service().Root().GetChild(0)->GetChild(0));
    e.btnAddStr->Click();
    e.reject();
    EXPECT_EQ(e.result(), 0);
    e.done(mr::Cancel);
  }, "CancelBtn");
  svc.EditScript(input, false, result);
  EXPECT_EQ(result, input);
}

TEST_F(ScriptEditorTest, OpeningAsksBeforeTheEditsAreLost) {
  svc.Modified = true;
  Play([](TfrmTabMain&) {}, "CancelBtn");
  editor->btnOpenClick();
  EXPECT_EQ(prompts, 1);
  EXPECT_TRUE(fake.FileParams.empty());
  // A second open after a cancelled one asks again; "Да" with the save
  // chooser cancelled opens nothing.
  Play([](TfrmTabMain&) {}, "YesBtn");
  editor->btnOpenClick();
  EXPECT_EQ(prompts, 2);
  ASSERT_EQ(fake.FileParams.size(), 1u);  // the save chooser only
  EXPECT_FALSE(editor->SaveConfirmed);
  EXPECT_EQ(fake.FileParams[0].DefaultExt, QStringLiteral("prg"));
  // "Нет": the open chooser comes.
  Play([](TfrmTabMain&) {}, "NoBtn");
  editor->btnOpenClick();
  EXPECT_EQ(prompts, 3);
  EXPECT_EQ(fake.FileParams.size(), 2u);
  EXPECT_TRUE(editor->SaveConfirmed);
}

TEST_F(ScriptEditorTest, SelectingNodesShowsTheirControls) {
  SelectNode(item);  // effect 4
  EXPECT_TRUE(editor->veText->isVisibleTo(editor.get()));
  EXPECT_FALSE(editor->vcSpeed->isVisibleTo(editor.get()));
  EXPECT_TRUE(editor->vcAlign->isVisibleTo(editor.get()));
  EXPECT_TRUE(editor->sbPause->isVisibleTo(editor.get()));
  EXPECT_EQ(editor->vcEff->ItemIndex(), FindEffect(4));
  EXPECT_EQ(editor->veText->Text(), item->Text());
  EXPECT_FALSE(svc.Modified);  // filling the controls changes nothing

  item->Value = 39;
  SelectNode(item);
  EXPECT_FALSE(editor->veText->isVisibleTo(editor.get()));
  EXPECT_FALSE(editor->sbPause->isVisibleTo(editor.get()));

  item->Value = 77;  // not in the table: shown as it is
  SelectNode(item);
  EXPECT_EQ(editor->vcEff->ItemIndex(), -1);
  EXPECT_EQ(item->Value, 77);
  EXPECT_FALSE(svc.Modified);

  SelectNode(block);
  EXPECT_FALSE(editor->vcEff->isVisibleTo(editor.get()));
  EXPECT_TRUE(editor->sbPause->isVisibleTo(editor.get()));
}

TEST_F(ScriptEditorTest, TypingAndRowsWriteTheNode) {
  editor->show();
  SelectNode(item);
  editor->veText->setFocus();
  QTest::keyClick(editor->veText, Qt::Key_End);
  QTest::keyClicks(editor->veText, "C");
  EXPECT_NE(item->Text().find("ABC"), std::string::npos) << item->Text();
  EXPECT_TRUE(svc.Modified);

  editor->vcStr1->SetItemIndex(1);  // rows 2 to 1: the last follows
  EXPECT_EQ(editor->vcStr2->ItemIndex(), 1);
  EXPECT_EQ(item->Strs, 0x21);
}

TEST_F(ScriptEditorTest, NodesThroughTheClipboard) {
  SelectNode(item);
  editor->btnCopyElClick();
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(mime);
  EXPECT_TRUE(mime->hasFormat(QString::fromLatin1(kStrNodeClipboardFormat)));
  EXPECT_FALSE(mime->text().isEmpty());
  SelectNode(block);
  svc.Modified = false;
  editor->btnPasteElClick();
  EXPECT_EQ(block->Count(), 2);
  EXPECT_EQ(block->GetChild(1)->Text(), item->Text());
  EXPECT_TRUE(svc.Modified);
}

TEST_F(ScriptEditorTest, RootAndEventsTakeNoBlocksAndDeletingABoardRebuilds) {
  SelectNode(&svc.Root());
  editor->btnAddBlockClick();
  editor->btnScrollClick();
  EXPECT_EQ(svc.Root().Count(), 3);
  EXPECT_EQ(fake.ExecCount, 0);
  SelectNode(board);
  editor->btnDelClick();
  EXPECT_EQ(svc.Root().GetChild(0)->GetChild(0)->Count(), 0);
  EXPECT_EQ(editor->Current(), &svc.Root());
}

TEST_F(ScriptEditorTest, PreviewOfAnEffectNodeAsksForABoard) {
  item->Type = 2;
  SelectNode(item);
  editor->btnStartClick();
  ASSERT_EQ(fake.Boxes.size(), 1u);
  EXPECT_EQ(fake.Boxes[0].Text, QStringLiteral("Выберете табло для просмотра"));
  EXPECT_EQ(fake.Boxes[0].Caption, QStringLiteral("Ошибка"));
}

}  // namespace
