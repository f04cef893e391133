// 20,000 stops of made-up names in a database, and their upper-cased names
// in one vector: the stop database window's filter benchmarks and their
// plain-scan reference share them.
#pragma once

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/LocaleText.h"
#include "model/MessageSink.h"
#include "model/StopDatabaseRules.h"

constexpr int kBenchStops = 20000;

struct TBenchStops {
  TBusStopsDB db;
  std::vector<std::string> names;

  TBenchStops() {
    static TQuietSink quiet;
    SetMessageSink(&quiet);
    std::mt19937 rng(7);
    const std::string syllables[] = {"Ново"_cp,   "Сокол"_cp,  "парк"_cp, "Лес"_cp,  "ул. "_cp,
                                     "Вокзал"_cp, "school"_cp, "Мира"_cp, "Ёлки"_cp, "пр-т"_cp};
    for (int i = 0; i < kBenchStops; ++i) {
      auto d = TBusStopDescription::Create();
      std::string name;
      for (int k = 0; k < 3; ++k) name += syllables[rng() % 10];
      d->SetName(0, name + " " + std::to_string(i));
      db.Add(d);
    }
    for (const auto& d : db.Items()) names.push_back(AnsiUpperCase(d->GetName(0)));
    FilterStops(db, StopFilterKey("x"));  // the window's first showing fills the cache
  }

  // The reference: a find in every upper-cased name, hits collected.
  std::vector<int> PlainScan(const std::string& key) const {
    std::vector<int> hits;
    for (int i = 0; i < kBenchStops; ++i)
      if (names[i].find(key) != std::string::npos) hits.push_back(i);
    return hits;
  }
};

inline TBenchStops& BenchStops() {
  static TBenchStops stops;
  return stops;
}
