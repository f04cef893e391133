// Loading, sorting and saving a stop database of 20,000 stops, next to
// pugixml's own parse and save of the same file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/BusStopsDB.h"
#include "model/Encoding.h"
#include "model/FileSys.h"
#include "model/MessageSink.h"
#include "model/Xml.h"

namespace {

constexpr int kStops = 20000;

struct TFixture {
  std::filesystem::path dir;
  std::string file;  // program path
  std::string bytes;

  TFixture() {
    static TQuietSink quiet;
    SetMessageSink(&quiet);
    dir = std::filesystem::temp_directory_path() / "re_bench_stops";
    std::filesystem::create_directories(dir);
    file = fsys::Join(fsys::ProgramPath(dir), "BusStops.db");
    // Names in random order, Cyrillic and Latin, mixed case.
    std::mt19937 rng(7);
    const std::string syllables[] = {"Ново"_cp, "Сокол"_cp, "парк"_cp, "Лес"_cp, "ул. "_cp,
                                     "Вокзал"_cp, "school"_cp, "Мира"_cp, "Ёлки"_cp, "пр-т"_cp};
    TBusStopsDB db;
    for (int i = 0; i < kStops; ++i) {
      auto d = TBusStopDescription::Create();
      std::string name;
      for (int k = 0; k < 3; ++k) name += syllables[rng() % 10];
      name += " " + std::to_string(rng() % 100000) + "-" + std::to_string(i);
      d->SetName(0, name);
      d->SetName(1, "Stop " + std::to_string(i));
      d->SetSoundFile(0, ".\\sounds\\stop" + std::to_string(i) + ".mp3");
      d->SetID(static_cast<std::uint16_t>(i));
      for (int p = 0; p < 2; ++p) {
        d->SetLon(p, 37 + (rng() % 100000) / 100000.0);
        d->SetLat(p, 55 + (rng() % 100000) / 100000.0);
        d->SetPointComment(p, "Точка"_cp);
        d->SetSize(p, 40);
        d->SetExtraSize(p, 150);
      }
      db.Add(d);
    }
    db.LastID = kStops;
    // Written in shuffled order, so that loading has to sort.
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("BusStopsDB");
    root.append_attribute("version") = 2;
    root.append_attribute("LastID") = kStops;
    db.FileName = file;
    db.Save();
    pugi::xml_document saved;
    xml::LoadFile(file, saved);
    std::vector<pugi::xml_node> entries;
    for (pugi::xml_node e : saved.document_element().children()) entries.push_back(e);
    std::shuffle(entries.begin(), entries.end(), rng);
    for (pugi::xml_node e : entries) root.append_copy(e);
    xml::SaveFile(doc, file, xml::TIndent::Tab);
    fsys::ReadFile(file, bytes);
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

void BM_PugiParse(benchmark::State& state) {
  auto& f = Fixture();
  for (auto _ : state) {
    pugi::xml_document doc;
    benchmark::DoNotOptimize(doc.load_buffer(f.bytes.data(), f.bytes.size()));
  }
  state.SetBytesProcessed(state.iterations() * f.bytes.size());
}

void BM_PugiParseAndSaveFile(benchmark::State& state) {
  auto& f = Fixture();
  std::string out = fsys::Join(fsys::ProgramPath(f.dir), "pugi.db");
  for (auto _ : state) {
    pugi::xml_document doc;
    doc.load_buffer(f.bytes.data(), f.bytes.size());
    xml::SaveFile(doc, out, xml::TIndent::Tab);
  }
}

// Each round also lets the loaded database go, as the reference lets its
// document go: the program drops the previous database whenever it opens
// one, so that is part of a load's cost there too.
void BM_StopDbLoad(benchmark::State& state) {
  auto& f = Fixture();
  for (auto _ : state) {
    TBusStopsDB db(f.file);
    if (db.Count() != kStops) state.SkipWithError("wrong count");
  }
}

void BM_StopDbLoadAndSave(benchmark::State& state) {
  auto& f = Fixture();
  std::string out = fsys::Join(fsys::ProgramPath(f.dir), "copy.db");
  for (auto _ : state) {
    TBusStopsDB db(f.file);
    db.FileName = out;
    db.Save();
  }
}

// The texts alone, without reading or writing a file: pugixml's print of
// the parsed document and the database's own text.
void BM_PugiSaveBytes(benchmark::State& state) {
  auto& f = Fixture();
  pugi::xml_document doc;
  doc.load_buffer(f.bytes.data(), f.bytes.size());
  for (auto _ : state) benchmark::DoNotOptimize(xml::SaveToBytes(doc, xml::TIndent::Tab));
}

void BM_StopDbSaveBytes(benchmark::State& state) {
  auto& f = Fixture();
  TBusStopsDB db(f.file);
  for (auto _ : state) benchmark::DoNotOptimize(db.SaveToBytes());
}

}  // namespace

BENCHMARK(BM_PugiParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiParseAndSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopDbLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopDbLoadAndSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugiSaveBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StopDbSaveBytes)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
