// Throughput of the mail decoding that every displayed line of a mail passes through:
// MIME words then JIS to Shift-JIS, on a plain Shift-JIS line and on an encoded subject.
#include <benchmark/benchmark.h>

#include <string>

#include "text/kanji.h"

namespace {

void BM_PlainLine(benchmark::State& state) {
  std::string line;
  for (int i = 0; i < 20; ++i) line += "\x93\xFA\x96\x7B text ";
  line += "\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(kobs::jisToShiftJis(kobs::decodeMimeWords(line)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_PlainLine);

void BM_EncodedSubject(benchmark::State& state) {
  std::string line = "Subject: ";
  for (int i = 0; i < 4; ++i) line += "=?ISO-2022-JP?B?GyRCRnxLXDhsGyhC?= ";
  line += "\r\n";
  for (auto _ : state) benchmark::DoNotOptimize(kobs::jisToShiftJis(kobs::decodeMimeWords(line)));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_EncodedSubject);

}  // namespace

BENCHMARK_MAIN();
