// The media graph behind the sound player: one GStreamer "playbin" that plays
// the audio of one file at a time into a configurable sink.
//
// Events of the graph (end of stream, errors) are posted by GStreamer's own
// threads onto the graph's bus; they reach the owner only through
// ProcessEvents, which the owner calls from its own thread (a window timer,
// or a call scheduled by the wake-up hook). OnDSEvent therefore always runs in
// the owner's thread.
#pragma once

#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

// GStreamer types, kept out of the callers' include paths.
typedef struct _GstElement GstElement;
typedef struct _GstBus GstBus;
typedef struct _GstMessage GstMessage;

// Event codes handed to OnDSEvent.
constexpr long EC_COMPLETE = 1;    // playback reached the end
constexpr long EC_ERRORABORT = 3;  // playback stopped on an error; Param1 = error code

// A failure of the graph to run, with the media framework's own text.
class EFilterGraphError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Linear volume 0..10000 as hundredths of a decibel (-10000..0):
// ln(V + 1) * 1085.73, rounded half to even, minus 10000.
int LinearVolumeToCentibels(int volume);
// Linear balance -10000..10000 as hundredths of a decibel of attenuation,
// ln(|B| + 1) * 1085.73 rounded half to even, negated when B >= 0.
int LinearBalanceToCentibels(int balance);

class TFilterGraph {
 public:
  using TDSEventHandler =
      std::function<void(TFilterGraph* Sender, long EventCode, long Param1, long Param2)>;

  // audioSink: a GStreamer element description ("fakesink sync=true",
  // "pulsesink"); empty = the default sink (see DefaultAudioSink).
  explicit TFilterGraph(const std::string& audioSink = "");
  ~TFilterGraph();
  TFilterGraph(const TFilterGraph&) = delete;
  TFilterGraph& operator=(const TFilterGraph&) = delete;

  // The sink used when none is given: the environment variable
  // RE_AUDIO_SINK when set, otherwise "autoaudiosink" (the sound card).
  static std::string DefaultAudioSink();

  // A graph exists. Setting true creates it (and starts GStreamer on first
  // use); it stays false when the media framework or its player element is
  // missing (LastError says why). Setting false destroys it.
  bool Active() const { return playbin_ != nullptr; }
  void SetActive(bool value);

  // Stops playback and forgets the file; events of the stopped playback that
  // are still pending are dropped and never delivered.
  void ClearGraph();

  // Prepares a file (program path) for playback: opens it, finds its audio
  // and decodes up to the first sound. False when the file cannot be played;
  // LastError holds the reason. Re-applies Volume, Balance and Rate.
  bool RenderFile(const std::string& fileName);

  // Starts the prepared file; throws EFilterGraphError with the framework's
  // text followed by " ($code).".
  void Play();

  // Delivers every pending event to OnDSEvent in the calling thread and
  // returns how many were delivered. Safe to call at any time, also from
  // within OnDSEvent.
  int ProcessEvents();

  // Called from any thread whenever an event is waiting, so that the owner
  // can schedule a ProcessEvents call in its own thread. It must do nothing
  // else. Empty = no wake-up (the owner polls).
  void SetWakeUp(std::function<void()> wakeUp);

  int Volume() const { return volume_; }
  void SetVolume(int value);  // 0..10000
  int Balance() const { return balance_; }
  // -10000..10000; given to the framework through LinearBalanceToCentibels,
  // whose value attenuates the right channel when negative, the left when positive.
  void SetBalance(int value);
  double Rate() const { return rate_; }
  void SetRate(double value);  // playback speed, 1.0 = normal
  bool LinearVolume() const { return linearVolume_; }
  void SetLinearVolume(bool value);

  const std::string& AudioSink() const { return audioSink_; }
  // The text of the last failure (code page 1251).
  const std::string& LastError() const { return lastError_; }

  TDSEventHandler OnDSEvent;

 private:
  void ApplyVolume();
  void ApplyBalance();
  void DropPendingEvents();
  void ApplyRate();
  std::string TakeBusError(int* code);
  void Wake();
  friend void MediaGraphBusNotify(TFilterGraph* graph);

  std::string audioSink_;
  GstElement* playbin_ = nullptr;
  GstElement* panorama_ = nullptr;  // the balance filter, while one is set
  GstBus* bus_ = nullptr;
  bool prepared_ = false;
  int volume_ = 10000;
  int balance_ = 0;
  double rate_ = 1.0;
  bool linearVolume_ = true;
  std::string lastError_;
  std::mutex wakeMutex_;
  std::function<void()> wakeUp_;
};
