/*
 * Wraps one GStreamer playbin that plays audio only. SetActive builds or releases the playbin, its
 * sink and its bus; RenderFile prerolls a file to PAUSED, and Play moves it to PLAYING. A
 * synchronous bus handler only wakes the owner, leaving end-of-stream and error messages queued
 * until ProcessEvents pops them in the owner's thread. Volume, balance and rate are stored as
 * given and pushed into the playbin whenever one exists. ClearGraph is the common reset: it stops
 * the pipeline, removes the balance filter and flushes pending messages.
 */
#include "media/MediaGraph.h"

#include <gst/gst.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "model/Encoding.h"
#include "model/ErrorText.h"
#include "model/FileSys.h"
#include "model/Values.h"
#include "model/Tr.h"

namespace {

// playbin's "flags": play audio only, with its own volume control.
constexpr guint kPlayFlagAudio = 0x02;
constexpr guint kPlayFlagSoftVolume = 0x10;

// The longest wait for a file to be opened and decoded up to its first sound.
constexpr GstClockTime kPrepareTimeout = 10 * GST_SECOND;

bool StartGStreamer(std::string& error) {
  static std::once_flag once;
  static bool started = false;
  static std::string startError;
  // The result and the error text are cached, so a failed start is reported again on each later
  // call rather than retried.
  std::call_once(once, [] {
    GError* err = nullptr;
    started = gst_init_check(nullptr, nullptr, &err);
    if (!started) {
      startError = TrFormat(Tr("Не удалось запустить GStreamer: %s"),
                            {err ? enc::FromUtf8(err->message) : std::string("?")});
      if (err) g_error_free(err);
    }
  });
  if (!started) error = startError;
  return started;
}

// Centibels of attenuation as a linear amplitude factor.
double CentibelsToAmplitude(int centibels) {
  // -10000 and below mean silence; otherwise the factor is 10^(cb/2000), so -2000 gives 0.1 and 0
  // gives 1.0.
  if (centibels <= -10000) return 0.0;
  return std::pow(10.0, centibels / 2000.0);
}

}  // namespace

int LinearVolumeToCentibels(int volume) {
  volume = std::clamp(volume, 0, 10000);
  // Worked: volume 0 gives ln 1 = 0, hence -10000; volume 10000 gives 9.21044 × 1085.73 ≈
  // 10000.05, rounded to 10000, hence 0.
  long long v = val::RoundHalfEven(std::log(volume + 1.0) * 1085.73) - 10000;
  return int(std::clamp(v, -10000LL, 0LL));
}

int LinearBalanceToCentibels(int balance) {
  balance = std::clamp(balance, -10000, 10000);
  long long v = val::RoundHalfEven(std::log(std::abs(balance) + 1.0) * 1085.73);
  v = std::min(v, 10000LL);
  // The sign flips: balance 10000 gives -10000, -10000 gives 10000, and 0 gives 0.
  return int(balance >= 0 ? -v : v);
}

// Runs in whichever thread posts to the bus: only forwards to the wake-up hook.
void MediaGraphBusNotify(TFilterGraph* graph) { graph->Wake(); }

namespace {

GstBusSyncReply OnBusMessage(GstBus*, GstMessage* message, gpointer data) {
  if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
    MediaGraphBusNotify(static_cast<TFilterGraph*>(data));
  // Passing leaves the message queued on the bus, where ProcessEvents pops it; only end-of-stream
  // and errors wake the owner.
  return GST_BUS_PASS;
}

}  // namespace

TFilterGraph::TFilterGraph(const std::string& audioSink)
    : audioSink_(audioSink.empty() ? DefaultAudioSink() : audioSink) {}

TFilterGraph::~TFilterGraph() { SetActive(false); }

std::string TFilterGraph::DefaultAudioSink() {
  const char* env = std::getenv("RE_AUDIO_SINK");
  return env && *env ? std::string(env) : std::string("autoaudiosink");
}

void TFilterGraph::SetActive(bool value) {
  if (value == Active()) return;
  if (!value) {
    ClearGraph();
    // The handler carries this graph as its data, so it is detached before the bus and the playbin
    // are released.
    gst_bus_set_sync_handler(bus_, nullptr, nullptr, nullptr);
    gst_object_unref(bus_);
    bus_ = nullptr;
    gst_object_unref(playbin_);
    playbin_ = nullptr;
    return;
  }
  // On failure the cached start-up error stays in lastError_ and playbin_ stays null, so Active()
  // remains false.
  if (!StartGStreamer(lastError_)) return;
  GstElement* playbin = gst_element_factory_make("playbin", nullptr);
  if (!playbin) {
    lastError_ = Tr("Нет элемента GStreamer \"playbin\" (пакет gstreamer1.0-plugins-base)");
    return;
  }
  // Sinking the floating reference leaves playbin_ holding one reference, which SetActive(false)
  // releases.
  gst_object_ref_sink(playbin);
  GError* err = nullptr;
  GstElement* sink = gst_parse_bin_from_description(audioSink_.c_str(), TRUE, &err);
  if (!sink) {
    lastError_ = TrFormat(Tr("Неверное устройство вывода звука \"%s\": %s"),
                          {enc::FromUtf8(audioSink_), err ? enc::FromUtf8(err->message) : std::string("?")});
    if (err) g_error_free(err);
    gst_object_unref(playbin);
    return;
  }
  if (err) g_error_free(err);  // a warning that still gave a sink
  g_object_set(playbin, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, "audio-sink", sink, nullptr);
  playbin_ = playbin;
  bus_ = gst_element_get_bus(playbin_);
  gst_bus_set_sync_handler(bus_, OnBusMessage, this, nullptr);
  lastError_.clear();
}

void TFilterGraph::ClearGraph() {
  if (!playbin_) return;
  // Going to NULL stops and joins every streaming thread, so nothing of the
  // old playback can be posted after the pending events are dropped.
  gst_element_set_state(playbin_, GST_STATE_NULL);
  prepared_ = false;
  if (panorama_) {
    // The filter is taken out so the next file starts without it; ApplyBalance builds a new one
    // when a balance is needed.
    g_object_set(playbin_, "audio-filter", nullptr, nullptr);
    panorama_ = nullptr;
  }
  DropPendingEvents();
}

void TFilterGraph::DropPendingEvents() {
  // Flushing drops every queued message; turning flushing off again lets the bus accept messages
  // for the next playback.
  gst_bus_set_flushing(bus_, TRUE);
  gst_bus_set_flushing(bus_, FALSE);
}

std::string TFilterGraph::TakeBusError(int* code) {
  std::string text;
  // Every queued error is popped, so ProcessEvents never delivers one of them later. Only the
  // first error's text and code are kept, and code is left untouched when that error has no
  // GError.
  while (GstMessage* msg = gst_bus_pop_filtered(bus_, GST_MESSAGE_ERROR)) {
    if (text.empty()) {
      GError* err = nullptr;
      gst_message_parse_error(msg, &err, nullptr);
      if (err) {
        text = enc::FromUtf8(err->message);
        if (code) *code = err->code;
        g_error_free(err);
      }
    }
    gst_message_unref(msg);
  }
  return text;
}

bool TFilterGraph::RenderFile(const std::string& fileName) {
  if (!Active()) {
    if (lastError_.empty()) lastError_ = Tr("Проигрыватель не создан");
    return false;
  }
  // Clearing first leaves the playbin in NULL, which ApplyBalance needs before it can insert its
  // filter.
  ClearGraph();
  std::error_code ec;
  std::filesystem::path native = std::filesystem::absolute(fsys::NativePath(fileName), ec);
  GError* err = nullptr;
  gchar* uri = gst_filename_to_uri(native.c_str(), &err);
  if (!uri) {
    lastError_ = TrFormat(Tr("Неверное имя файла \"%s\": %s"),
                          {errtext::ShownPath(fileName), err ? enc::FromUtf8(err->message) : std::string("?")});
    if (err) g_error_free(err);
    return false;
  }
  g_object_set(playbin_, "uri", uri, nullptr);
  g_free(uri);
  // Balance and volume are set before prerolling, so the filter is already in place when the
  // pipeline is built.
  ApplyBalance();
  ApplyVolume();

  auto fail = [&](const std::string& why) {
    int code = 0;
    std::string busText = TakeBusError(&code);
    // The framework's own bus text is preferred over the generic reason, and the graph is cleared
    // either way.
    lastError_ = TrFormat(Tr("Не удалось воспроизвести \"%s\": %s"), {errtext::ShownPath(fileName), busText.empty() ? why : busText});
    ClearGraph();
    return false;
  };
  if (gst_element_set_state(playbin_, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
    return fail(Tr("ошибка открытия"));
  // Preroll is asynchronous. This call waits up to kPrepareTimeout; a result still ASYNC means the
  // timeout passed before the first sound was decoded.
  GstStateChangeReturn r = gst_element_get_state(playbin_, nullptr, nullptr, kPrepareTimeout);
  if (r == GST_STATE_CHANGE_FAILURE) return fail(Tr("ошибка открытия"));
  if (r == GST_STATE_CHANGE_ASYNC) return fail(Tr("файл не открылся за отведённое время"));
  gint audioStreams = 0;
  g_object_get(playbin_, "n-audio", &audioStreams, nullptr);
  if (audioStreams <= 0) return fail(Tr("в файле нет звука"));
  prepared_ = true;
  // At rate 1.0 no seek is needed; any other rate is applied by a seek from the prerolled
  // position.
  if (rate_ != 1.0) ApplyRate();
  lastError_.clear();
  return true;
}

void TFilterGraph::Play() {
  if (!prepared_) throw EFilterGraphError(Tr("Нет файла для воспроизведения ($0)."));
  if (gst_element_set_state(playbin_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
    int code = 0;
    std::string text = TakeBusError(&code);
    if (text.empty()) text = Tr("Не удалось начать воспроизведение");
    char hex[32];
    // The code is written in hex: code 4 gives " ($4)." and code 26 gives " ($1a).".
    std::snprintf(hex, sizeof hex, " ($%x).", unsigned(code));
    lastError_ = text + hex;
    ClearGraph();
    throw EFilterGraphError(lastError_);
  }
}

int TFilterGraph::ProcessEvents() {
  int delivered = 0;
  // One message at a time: a handler may clear the graph, start another
  // file or destroy the graph's activity, which drops what was pending.
  while (bus_) {
    GstMessage* msg =
        gst_bus_pop_filtered(bus_, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    if (!msg) break;
    // End of stream becomes EC_COMPLETE with Param1 0; an error turns it into EC_ERRORABORT
    // carrying the GError code.
    long code = EC_COMPLETE;
    long param1 = 0;
    if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
      GError* err = nullptr;
      gst_message_parse_error(msg, &err, nullptr);
      lastError_ = err ? enc::FromUtf8(err->message) : std::string("?");
      param1 = err ? err->code : 0;
      if (err) g_error_free(err);
      code = EC_ERRORABORT;
    }
    // The message is released before the handler runs, because the handler may deactivate the
    // graph.
    gst_message_unref(msg);
    if (code == EC_ERRORABORT) {
      // The graph stops itself on an error, as it does at the end.
      gst_element_set_state(playbin_, GST_STATE_NULL);
      prepared_ = false;
    }
    ++delivered;
    if (OnDSEvent) OnDSEvent(this, code, param1, 0);
  }
  return delivered;
}

void TFilterGraph::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  wakeUp_ = std::move(wakeUp);
}

// The mutex lets SetWakeUp replace the hook while a streaming thread calls Wake; a replacement
// waits until a running hook returns.
void TFilterGraph::Wake() {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  if (wakeUp_) wakeUp_();
}

void TFilterGraph::SetVolume(int value) {
  volume_ = std::clamp(value, 0, 10000);
  ApplyVolume();
}

void TFilterGraph::SetBalance(int value) {
  balance_ = std::clamp(value, -10000, 10000);
  ApplyBalance();
}

void TFilterGraph::SetRate(double value) {
  // The negated test also rejects NaN. While no file is prepared, the rate is only stored, and
  // RenderFile applies it.
  if (!(value > 0.0)) return;  // a stopped or reversed rate is not supported
  rate_ = value;
  if (prepared_) ApplyRate();
}

void TFilterGraph::SetLinearVolume(bool value) {
  linearVolume_ = value;
  ApplyVolume();
  ApplyBalance();
}

void TFilterGraph::ApplyVolume() {
  if (!playbin_) return;
  // Without linear mode the value is read as centibels above -10000: 8000 gives -2000, an
  // amplitude of 0.1.
  int cb = linearVolume_ ? LinearVolumeToCentibels(volume_) : volume_ - 10000;
  g_object_set(playbin_, "volume", CentibelsToAmplitude(cb), nullptr);
}

void TFilterGraph::ApplyBalance() {
  if (!playbin_) return;
  int cb = linearVolume_ ? LinearBalanceToCentibels(balance_) : balance_;
  // A negative value attenuates the right channel (the sound leans left).
  double lean = 1.0 - CentibelsToAmplitude(-std::abs(cb));
  // Worked: cb -2000 gives lean 1 - 0.1 = 0.9 and panorama -0.9; cb -10000 gives panorama -1,
  // leaning fully left.
  double panorama = cb < 0 ? -lean : lean;
  if (panorama_) {
    g_object_set(panorama_, "panorama", panorama, nullptr);
    return;
  }
  if (cb == 0) return;
  GstState state = GST_STATE_NULL;
  gst_element_get_state(playbin_, &state, nullptr, 0);
  if (state > GST_STATE_READY) return;  // taken up by the next file
  GstElement* filter = gst_element_factory_make("audiopanorama", nullptr);
  if (!filter) return;  // without the effects plugin the balance stays centred
  g_object_set(filter, "method", 1 /* simple: attenuate one channel */, "panorama", panorama, nullptr);
  g_object_set(playbin_, "audio-filter", filter, nullptr);
  panorama_ = filter;
}

void TFilterGraph::ApplyRate() {
  gint64 position = 0;
  if (!gst_element_query_position(playbin_, GST_FORMAT_TIME, &position)) position = 0;
  gst_element_seek(playbin_, rate_, GST_FORMAT_TIME,
                   GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                   position, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
  // Waits, up to the same timeout, for the flushing seek to settle before returning.
  gst_element_get_state(playbin_, nullptr, nullptr, kPrepareTimeout);
}
