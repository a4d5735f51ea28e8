// Nanoseconds and heap allocations per URL. Run: url_bench (Release or RelWithDebInfo).

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "allocation_counter.hpp"
#include "url/url.hpp"
#include "web_corpus.hpp"

namespace {

constexpr std::size_t kCorpusSize = 20000;
constexpr unsigned kCorpusSeed = 20260;

// An input without a base is parsed with a null base pointer.
struct Input {
  std::string text;
  std::optional<url::Url> base;
};

// The conformance inputs with their bases. Inputs that the JSON reader cannot hold (lone
// surrogates) are not in urltestdata, so the file loads as it is.
std::vector<Input> conformance_inputs() {
  std::ifstream stream(std::string(URL_CONFORMANCE_DIR) + "/urltestdata.json");
  const nlohmann::json document = nlohmann::json::parse(stream);
  std::vector<Input> inputs;
  for (const auto& entry : document) {
    // The array mixes plain strings, used as section comments, with the test objects.
    if (!entry.is_object()) continue;
    Input input{entry.at("input").get<std::string>(), std::nullopt};
    if (!entry.at("base").is_null()) {
      url::ParseResult base = url::parse(entry.at("base").get<std::string>());
      // When the base itself does not parse, the entry is still kept and runs without one.
      if (base) input.base = std::move(base).value();
    }
    inputs.push_back(std::move(input));
  }
  return inputs;
}

std::vector<Input> as_inputs(const std::vector<std::string>& texts) {
  std::vector<Input> inputs;
  inputs.reserve(texts.size());
  for (const auto& text : texts)
    inputs.push_back({text, std::nullopt});
  return inputs;
}

// Built on first use and then shared, so the mixed and ASCII benchmarks draw on the same
// addresses.
const std::vector<std::string>& web_corpus() {
  static const std::vector<std::string> corpus = url_bench::make_web_corpus(kCorpusSize, kCorpusSeed);
  return corpus;
}

// Besides texts with a byte of 0x80 or above, this drops mailto: and tel: addresses, which leaves
// only http and https ones from the web corpus.
std::vector<std::string> ascii_only(const std::vector<std::string>& texts) {
  std::vector<std::string> kept;
  for (const auto& text : texts) {
    bool ascii = true;
    // Where char is signed, the byte 0xC3 is negative and would pass as below 0x80 without the
    // cast.
    for (const char c : text)
      ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii && !text.starts_with("mailto:") && !text.starts_with("tel:")) kept.push_back(text);
  }
  return kept;
}

void parse_all(benchmark::State& state, const std::vector<Input>& inputs) {
  std::size_t allocations = 0;
  for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop idiom
    // Read once around the whole pass, so the count takes in the parsing alone and not the
    // building of the inputs.
    const std::size_t before = url_bench::allocations_so_far();
    for (const Input& input : inputs) {
      url::ParseResult result = url::parse(input.text, input.base ? &*input.base : nullptr);
      // Keeps the compiler from dropping a parse whose result nobody reads.
      benchmark::DoNotOptimize(result);
    }
    allocations += url_bench::allocations_so_far() - before;
  }
  // Each iteration parses the whole list: 3 iterations over 20000 inputs make 60000 URLs.
  const auto urls = static_cast<double>(state.iterations()) * static_cast<double>(inputs.size());
  state.SetItemsProcessed(static_cast<std::int64_t>(urls));
  // The rate divides the URLs by the elapsed seconds and the inversion turns that into seconds per
  // URL: 60000 URLs in 0.03 s show as 500 ns.
  state.counters["time_per_url"] =
      benchmark::Counter(urls, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_url"] = static_cast<double>(allocations) / urls;
  state.counters["urls"] = static_cast<double>(inputs.size());
}

// NOLINTNEXTLINE(readability-identifier-naming): the benchmark library's naming
void BM_UrlTestData(benchmark::State& state) {
  // The library may call this function several times while it settles the iteration count; static
  // keeps the file from being read and parsed again each time.
  static const std::vector<Input> inputs = conformance_inputs();
  parse_all(state, inputs);
}

// NOLINTNEXTLINE(readability-identifier-naming): the benchmark library's naming
void BM_WebCorpusMixed(benchmark::State& state) {
  static const std::vector<Input> inputs = as_inputs(web_corpus());
  parse_all(state, inputs);
}

// NOLINTNEXTLINE(readability-identifier-naming): the benchmark library's naming
void BM_WebCorpusAscii(benchmark::State& state) {
  static const std::vector<Input> inputs = as_inputs(ascii_only(web_corpus()));
  parse_all(state, inputs);
}

// NOLINTNEXTLINE(readability-identifier-naming): the benchmark library's naming
void BM_TypicalAddress(benchmark::State& state) {
  static const std::vector<Input> inputs =
      as_inputs({"https://app.example.fr/connexion-bureau?code=AbC123xYz"});
  parse_all(state, inputs);
}

// NOLINTNEXTLINE(readability-identifier-naming): the benchmark library's naming
void BM_MegabytePath(benchmark::State& state) {
  // Each 16-byte group enters a and b and leaves both again, the second time through the escaped
  // spelling of "..", so the path resolves to "/" however long the text. Starting from 10 bytes,
  // it takes 65536 groups to reach 1 MiB.
  std::string text = "https://h/";
  while (text.size() < (1U << 20U))
    text.append("a/../b/./%2e%2E/");
  static const std::vector<Input> inputs = as_inputs({text});
  parse_all(state, inputs);
}

}  // namespace

BENCHMARK(BM_UrlTestData);
BENCHMARK(BM_WebCorpusMixed);
BENCHMARK(BM_WebCorpusAscii);
BENCHMARK(BM_TypicalAddress);
BENCHMARK(BM_MegabytePath);

BENCHMARK_MAIN();
