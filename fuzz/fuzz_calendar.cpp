// "Calendar.xml", then a walk over the used days.
#include <cstdint>

#include "FuzzSupport.h"
#include "model/Calendar.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SilenceMessages();
  TCalendar calendar;
  calendar.LoadFromFile(WriteScratchFile("Calendar.xml", data, size), "D:\\W");
  calendar.Reset();
  while (calendar.Next()) calendar.DayText();
  return 0;
}
