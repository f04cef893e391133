// Video playlists of routes and stops: files with optional schedules of
// date intervals, each with time intervals and an optional play count. A
// playlist is held, stored and handed to the device as lines of text:
//   file[!MMDDMMDD[(HHMMHHMM[:N];...)],...]
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IVideoDeviceNames;
namespace xml {
class TWriter;
}

constexpr std::uint16_t kNoPlayCount = 65535;

class TTimePlayInterval {
 public:
  // "HHMMHHMM[:N]"; both times fall back to 0 and 2400 when either is not a
  // number; a count that is not a number raises EConvertError.
  explicit TTimePlayInterval(const std::string& text = "");
  std::string GetCountText() const;  // ":N", or "" without a count
  std::string GetText() const;
  void AppendText(std::string& out) const;  // GetText appended to out

  std::uint16_t From = 0;
  std::uint16_t To = 2400;
  std::uint16_t N = kNoPlayCount;
};

class TDayInterval {
 public:
  // "MMDDMMDD[(time;time...)]"; both days fall back to 101 and 1231 when
  // either is not a number.
  explicit TDayInterval(const std::string& text = "");
  std::string GetTimesText() const;  // "(...)", or "" without times
  void AppendTimesText(std::string& out) const;  // GetTimesText appended to out
  std::string GetText() const;
  void AppendText(std::string& out) const;  // GetText appended to out

  std::uint16_t FromDay = 101;
  std::uint16_t ToDay = 1231;
  std::vector<TTimePlayInterval> Times;
};

class TVideoPlaylistItem {
 public:
  explicit TVideoPlaylistItem(const std::string& line = "");
  std::string GetScheduleText() const;  // "!..." or ""
  // The line; with a device name list, the file part is the device name of
  // prefix + FileName.
  std::string GetText(const std::string& prefix = "",
                      const IVideoDeviceNames* names = nullptr) const;
  // The plain line (GetText without names) appended to out.
  void AppendText(std::string& out) const;

  std::string FileName;
  std::vector<TDayInterval> Days;
};

class TVideoPlayList {
 public:
  TVideoPlayList() = default;
  TVideoPlayList(const TVideoPlayList& other) { Assign(other); }
  TVideoPlayList& operator=(const TVideoPlayList& other) {
    Assign(other);
    return *this;
  }

  int Add(const std::string& line);
  // At 0..Count; -1 (nothing inserted, the item is dropped) outside.
  int Insert(int index, std::unique_ptr<TVideoPlaylistItem> item);
  // A copy of every source item made from its line.
  void Assign(const TVideoPlayList& source);
  void Clear() { items_.clear(); }
  int Count() const { return static_cast<int>(items_.size()); }
  // nullptr outside the range.
  TVideoPlaylistItem* GetItem(int i) const;
  // Takes item i out and hands it to the caller (nullptr outside the range).
  std::unique_ptr<TVideoPlaylistItem> Delete(int i);
  void Remove(int i);  // ignored outside the range
  // Every item's line followed by CR LF.
  std::string GetText(const std::string& prefix = "",
                      const IVideoDeviceNames* names = nullptr) const;
  // The plain lines, in order.
  std::vector<std::string> Lines() const;
  // A "VideoPlayList" element with an "Item" for each line, into the
  // innermost open element.
  void Write(xml::TWriter& w) const;

 private:
  std::vector<std::unique_ptr<TVideoPlaylistItem>> items_;
};
