// The board preview control: one display board as a dot matrix, animated by
// the preview core's player thread. The player thread never touches the
// widget; it only marks the preview, and a 1 ms timer that the window owns
// (TPreviewRefresher) repaints the marked previews and shows a failure once,
// in the window thread. The timer runs only while a preview plays: an idle
// program is never woken by it.
#pragma once

#include <QImage>
#include <QObject>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <vector>

#include "boards/VisString.h"

class TVisString : public QWidget {
  Q_OBJECT
 public:
  explicit TVisString(QWidget* parent = nullptr);
  ~TVisString() override;

  int SymbWidth() const { return core_.SymbWidth(); }
  void SetSymbWidth(int units);
  int SymbHeight() const { return core_.SymbHeight(); }
  void SetSymbHeight(int bands);
  bool LargeDisplay() const { return core_.LargeDisplay(); }
  void SetLargeDisplay(bool large);

  std::string Prog() const { return core_.GetProg(); }
  // Stops the preview and sets the program; Start plays it.
  void SetProg(const std::string& prog);
  void SetFontMap(const std::string& map) { core_.SetFontMap(map); }
  const TFontsLib* FontsLib() const { return core_.FontsLib(); }
  void SetFontsLib(const TFontsLib* lib) { core_.SetFontsLib(lib); }

  // Plays the program from its start; Started tells the window's refresher.
  void Start();
  void Stop() { core_.Stop(); }
  void Clear() { core_.Clear(); }
  bool Playing() const { return core_.Playing(); }
  // Repaints now and clears NeedToRefresh.
  void RepaintNow();
  bool NeedToRefresh() const { return core_.NeedToRefresh(); }
  // The bad-program message, shown here (the window thread) once per failure.
  // Returns whether there was one.
  bool ReportFailure();

  // The picture as painted: the frame and the dots, Format_RGB16.
  QImage Picture() const;
  // The snapshot: the picture without its frame, saved as "SnapShot.bmp" in
  // the current folder and put on the clipboard; a failed save is reported.
  void SnapshotClick();

  TVisStringPreview& Core() { return core_; }

 signals:
  void Started();

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  void ApplySize();

  TVisStringPreview core_;
  mutable std::vector<std::uint16_t> bitmap_;
  bool autoSizing_ = true;
};

// The window's repaint timer for its previews: every millisecond each
// watched preview that asked for it is repainted and a failed one reports.
// A watched preview that starts starts the timer; the first tick that finds
// none playing and none left to repaint stops it.
class TPreviewRefresher : public QObject {
  Q_OBJECT
 public:
  explicit TPreviewRefresher(QObject* parent = nullptr);
  void Watch(TVisString* preview);
  void Unwatch(TVisString* preview);
  // One tick (the timer's); whether any preview was repainted.
  bool Tick();
  QTimer& Timer() { return timer_; }

 private:
  QTimer timer_;
  std::vector<TVisString*> previews_;
};
