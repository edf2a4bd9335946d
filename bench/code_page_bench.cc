// The library's UTF-8 codec against ICU on real text of every script, and single-byte code pages
// against ICU's ucnv: through the tables of a loaded code page file, and through the system
// converter (the core-services stand-in) on 16-byte and 4 KiB pieces; and the loaded tables on
// 64-byte and 4 KiB pieces against ICU and against the same call without a registry (`system`).
// Every benchmark takes the texts of its corpus in turn; bytes per second count the UTF-8 or code
// page bytes.
#include <benchmark/benchmark.h>
#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/corpora/corpora.h"
#include "codepage/code_page_file.h"
#include "codepage/record_builder.h"
#include "codepage/text_conversion.h"
#include "codepage/utf8_codec.h"

namespace {

// Each benchmark fetches its corpus, builds it on first use and hands it to `Run`, which times one
// conversion per iteration over the texts in turn. Built corpora stay in function-local maps for
// the rest of the process, and the conversions write into two shared buffers that `Utf8Corpus`
// enlarges as larger texts are asked for. Neither the maps nor the buffers have a lock, so the
// cases must run one at a time. Code page texts are derived from the UTF-8 corpora by dropping
// what the code page cannot hold. Registration happens during static initialisation, before `main`
// starts the run.
std::u16string ToUtf16(const std::string& bytes) {
  std::u16string text(bytes.size() + 1, u'\0');
  int32_t length = Utf8Decode(bytes.data(), static_cast<int32_t>(bytes.size()), text.data(),
                              static_cast<int32_t>(bytes.size()));
  text.resize(static_cast<size_t>(length));
  return text;
}

// Runs `convert` on each text in turn and counts `bytes(text)`, worked out before the timing
// so that only the conversion is timed.
template <class Text, class Convert, class Bytes>
void Run(benchmark::State& state, const std::vector<Text>& texts, Convert convert, Bytes bytes) {
  // A corpus without texts is reported as skipped, and returning here keeps `texts[next]` from
  // ever being evaluated on an empty vector.
  if (texts.empty()) {
    state.SkipWithError("no corpus: the benchmark packages are not installed");
    return;
  }
  std::vector<int64_t> sizes;
  for (const Text& text : texts) sizes.push_back(static_cast<int64_t>(bytes(text)));
  size_t next = 0;
  int64_t total = 0;
  for (auto _ : state) {
    // DoNotOptimize makes the result count as used, so the compiler cannot drop the conversion.
    benchmark::DoNotOptimize(convert(texts[next]));
    total += sizes[next];
    // Wraps to the first text after the last: with three texts the indices run 0, 1, 2, 0. The
    // texts differ in size, so the total is summed per iteration rather than multiplied out at the
    // end.
    next = next + 1 == texts.size() ? 0 : next + 1;
  }
  state.SetBytesProcessed(total);
}

// ---- UTF-8 ----

struct Utf8Texts {
  std::vector<std::string> bytes;
  // `units[i]` is the UTF-16 form of `bytes[i]`, so decoding and encoding are measured on the same
  // texts.
  std::vector<std::u16string> units;
};

// The destinations, with room for the largest text of any corpus built so far.
std::vector<char16_t> g_units(kCorpusTextBytes * 2);
std::vector<char> g_bytes(kCorpusTextBytes * 4);

// Returns a reference into a static map. Inserting into a std::map leaves its other elements in
// place, so a reference handed out earlier stays valid when another corpus is built. An empty
// corpus is cached as well, and `Run` then skips each case that uses it.
const Utf8Texts& Utf8Corpus(const std::string& name, size_t bytes = kCorpusTextBytes) {
  static std::map<std::pair<std::string, size_t>, Utf8Texts> corpora;
  auto key = std::make_pair(name, bytes);
  auto found = corpora.find(key);
  if (found != corpora.end()) return found->second;
  Utf8Texts& texts = corpora[key];
  texts.bytes = CorpusTexts(name, bytes);
  for (const std::string& text : texts.bytes) texts.units.push_back(ToUtf16(text));
  // The buffers only grow, so a text from the cache still fits later. The default size already
  // enlarges them: 2 * 4096 + 8 is 8200 units against the initial 8192. This happens while the
  // arguments of `Run` are evaluated, outside the timed loop, and the conversions call `data()`
  // afresh each time, so they see the moved block.
  if (g_units.size() < 2 * bytes + 8) g_units.resize(2 * bytes + 8);
  if (g_bytes.size() < 4 * bytes + 8) g_bytes.resize(4 * bytes + 8);
  return texts;
}

// A UTF-8 case: the corpus and the size of its texts.
struct Utf8Case {
  std::string corpus;
  size_t bytes;
};

void Utf8DecodeOurs(benchmark::State& state, const Utf8Case& which) {
  Run(
      state, Utf8Corpus(which.corpus, which.bytes).bytes,
      [](const std::string& text) {
        // The capacity passed is one less than the buffer holds, which keeps the last unit out of
        // the decoder's reach.
        return Utf8Decode(text.data(), static_cast<int32_t>(text.size()), g_units.data(),
                          static_cast<int32_t>(g_units.size()) - 1);
      },
      [](const std::string& text) { return text.size(); });
}

void Utf8DecodeIcu(benchmark::State& state, const Utf8Case& which) {
  Run(
      state, Utf8Corpus(which.corpus, which.bytes).bytes,
      [](const std::string& text) {
        // ICU functions return at once when the status passed in already holds a failure, so each
        // call starts from a fresh one; otherwise one failed text would turn the following
        // iterations into empty calls.
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        u_strFromUTF8(g_units.data(), static_cast<int32_t>(g_units.size()), &length, text.data(),
                      static_cast<int32_t>(text.size()), &status);
        return length;
      },
      [](const std::string& text) { return text.size(); });
}

// Encodes with no destination and uses only the returned length. The encoding benchmarks take
// UTF-16 as input but report UTF-8 bytes, and `Run` calls this before the timed loop, so the extra
// pass costs no measured time.
size_t Utf8Bytes(const std::u16string& text) {
  return static_cast<size_t>(
      Utf8Encode(text.data(), static_cast<int32_t>(text.size()), nullptr, 0));
}

void Utf8EncodeOurs(benchmark::State& state, const Utf8Case& which) {
  Run(
      state, Utf8Corpus(which.corpus, which.bytes).units,
      [](const std::u16string& text) {
        return Utf8Encode(text.data(), static_cast<int32_t>(text.size()), g_bytes.data(),
                          static_cast<int32_t>(g_bytes.size()) - 1);
      },
      Utf8Bytes);
}

void Utf8EncodeIcu(benchmark::State& state, const Utf8Case& which) {
  Run(
      state, Utf8Corpus(which.corpus, which.bytes).units,
      [](const std::u16string& text) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        u_strToUTF8(g_bytes.data(), static_cast<int32_t>(g_bytes.size()), &length, text.data(),
                    static_cast<int32_t>(text.size()), &status);
        return length;
      },
      Utf8Bytes);
}

// ---- Single-byte code pages ----

// A registry holding the code pages' records, loaded from a code page file as the device does.
const TCodePageTable& LoadedTables() {
  // Built once, on the first call, and never deleted, so the reference holds until the process
  // ends. A code page whose record cannot be built is left out of the file, and if the file cannot
  // be opened the registry is returned without any load.
  static TCodePageTable* registry = [] {
    auto* loaded = new TCodePageTable;
    std::vector<TCodePageVorel> records;
    for (uint32_t codePage : {1251u, 1252u, 1253u}) {
      Result<TCodePageVorel> record = BuildCodePageRecord(codePage);
      if (record) records.push_back(*record);
    }
    std::string path = "/tmp/code_page_bench.tables";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
      std::string contents = EncodeCodePageFile(records);
      std::fwrite(contents.data(), 1, contents.size(), file);
      // Closing flushes the buffered bytes, so the file must be closed before the loader reads it
      // by path.
      std::fclose(file);
      (void)LoadCodePageFile(*loaded, path);
      std::remove(path.c_str());
    }
    return loaded;
  }();
  return *registry;
}

// A code page's text: the corpus's characters that the code page holds, in pieces of `piece`
// units (whole texts when 0), as UTF-16 and as the code page's bytes.
struct CodePageTexts {
  std::vector<std::u16string> units;
  std::vector<std::string> bytes;
};

// 1251 and 1253 have their own scripts; any other code page, here 1252, takes the latin corpus.
const char* CorpusOf(uint32_t codePage) {
  return codePage == 1251 ? "cyrillic" : codePage == 1253 ? "greek" : "latin";
}

// Works in two passes: the first finds the characters the code page holds, the second converts the
// kept text to bytes. Both use the loaded tables even for cases that time the system converter,
// and the cache key is only the code page and piece size, so all converters compared in a case get
// identical input.
const CodePageTexts& CodePageCorpus(uint32_t codePage, size_t piece) {
  static std::map<std::pair<uint32_t, size_t>, CodePageTexts> corpora;
  auto key = std::make_pair(codePage, piece);
  if (auto found = corpora.find(key); found != corpora.end()) return found->second;
  CodePageTexts& texts = corpora[key];
  std::u16string all;
  for (const std::u16string& text : Utf8Corpus(CorpusOf(codePage)).units) {
    std::string bytes(text.size() + 1, '\0');
    WideToMultiByte(&LoadedTables(), codePage, text.data(), static_cast<int32_t>(text.size()),
                    bytes.data(), static_cast<int32_t>(text.size()));
    std::u16string held;
    for (size_t i = 0; i < text.size(); ++i) {
      if (bytes[i] != '?' || text[i] == u'?') held += text[i];
    }
    if (piece == 0) {
      texts.units.push_back(held);
    } else {
      all += held;
    }
  }
  // Only full pieces are kept: 10,000 units cut by 4096 give pieces at 0 and 4096, and the last
  // 1,808 units are dropped. The test for a zero piece is needed because `at` would otherwise
  // never advance and the loop would not end.
  for (size_t at = 0; piece != 0 && at + piece <= all.size(); at += piece) {
    texts.units.push_back(all.substr(at, piece));
  }
  for (const std::u16string& text : texts.units) {
    std::string bytes(text.size() + 1, '\0');
    WideToMultiByte(&LoadedTables(), codePage, text.data(), static_cast<int32_t>(text.size()),
                    bytes.data(), static_cast<int32_t>(text.size()));
    // Removes the spare byte, leaving one byte per UTF-16 unit.
    bytes.resize(text.size());
    texts.bytes.push_back(bytes);
  }
  return texts;
}

// What a case converts through: the loaded tables, or the system converter (no registry).
struct CodePageCase {
  uint32_t codePage;
  bool tables;
  size_t piece;
  const TCodePageTable* Registry() const { return tables ? &LoadedTables() : nullptr; }
};

// Serves both directions: with one byte per unit, the number of UTF-16 units to encode equals the
// number of code page bytes produced.
template <class T>
size_t SizeOf(const T& text) {
  return text.size();
}

void EncodeOurs(benchmark::State& state, CodePageCase which) {
  // Fetched before `Run`, so building and loading the tables on first use is not timed.
  const TCodePageTable* registry = which.Registry();
  Run(
      state, CodePageCorpus(which.codePage, which.piece).units,
      [&](const std::u16string& text) {
        // The capacity is exactly the text's length, as each unit gives one byte. The shared
        // buffer is large enough because building the code page corpus goes through `Utf8Corpus`,
        // which has already enlarged it.
        return WideToMultiByte(registry, which.codePage, text.data(),
                               static_cast<int32_t>(text.size()), g_bytes.data(),
                               static_cast<int32_t>(text.size()));
      },
      SizeOf<std::u16string>);
}

void DecodeOurs(benchmark::State& state, CodePageCase which) {
  const TCodePageTable* registry = which.Registry();
  Run(
      state, CodePageCorpus(which.codePage, which.piece).bytes,
      [&](const std::string& text) {
        return MultiByteToWide(registry, which.codePage, text.data(),
                               static_cast<int32_t>(text.size()), g_units.data(),
                               static_cast<int32_t>(text.size()));
      },
      SizeOf<std::string>);
}

// Builds names such as "windows-1251". The caller owns the converter and must close it with
// `ucnv_close`.
UConverter* IcuConverter(uint32_t codePage) {
  UErrorCode status = U_ZERO_ERROR;
  std::string name = "windows-" + std::to_string(codePage);
  return ucnv_open(name.c_str(), &status);
}

// The same conversions through the system converter: the path without a registry.
void EncodeSystem(benchmark::State& state, CodePageCase which) {
  // Only the `tables` flag changes, so the texts are the very ones the table case converts.
  EncodeOurs(state, CodePageCase{which.codePage, false, which.piece});
}

void DecodeSystem(benchmark::State& state, CodePageCase which) {
  DecodeOurs(state, CodePageCase{which.codePage, false, which.piece});
}

void EncodeIcu(benchmark::State& state, CodePageCase which) {
  // Opened once outside the timed loop. `ucnv_fromUChars` resets the converter at the start of
  // each call, so no state carries over from one text to the next.
  UConverter* converter = IcuConverter(which.codePage);
  Run(
      state, CodePageCorpus(which.codePage, which.piece).units,
      [&](const std::u16string& text) {
        UErrorCode status = U_ZERO_ERROR;
        return ucnv_fromUChars(converter, g_bytes.data(), static_cast<int32_t>(g_bytes.size()),
                               text.data(), static_cast<int32_t>(text.size()), &status);
      },
      SizeOf<std::u16string>);
  ucnv_close(converter);
}

void DecodeIcu(benchmark::State& state, CodePageCase which) {
  UConverter* converter = IcuConverter(which.codePage);
  Run(
      state, CodePageCorpus(which.codePage, which.piece).bytes,
      [&](const std::string& text) {
        UErrorCode status = U_ZERO_ERROR;
        return ucnv_toUChars(converter, g_units.data(), static_cast<int32_t>(g_units.size()),
                             text.data(), static_cast<int32_t>(text.size()), &status);
      },
      SizeOf<std::string>);
  // Reached for an empty corpus too, since `Run` returns normally after marking the case as
  // skipped.
  ucnv_close(converter);
}

// Initialising this constant runs the registrations before `main`. No corpus is built here; that
// waits until a benchmark first runs, so cases filtered out cost no building time.
const bool kRegistered = [] {
  // The corpora's 4 KiB texts under the corpus's name, the other sizes after it.
  const std::vector<std::pair<std::string, size_t>> sizes = {
      {"", kCorpusTextBytes}, {"_64B", 64},         {"_1KiB", 1024},
      {"_16KiB", 16 << 10},   {"_64KiB", 64 << 10}, {"_4MiB", 4 << 20}};
  for (const auto& [suffix, bytes] : sizes) {
    for (const std::string& corpus : CorpusNames()) {
      // The library stores its own copy of the case, so this local may end with the iteration.
      // Names come out as "utf8_decode/greek_64B/ours".
      Utf8Case which{corpus, bytes};
      std::string name = corpus + suffix;
      benchmark::RegisterBenchmark(("utf8_decode/" + name + "/ours").c_str(), Utf8DecodeOurs,
                                   which);
      benchmark::RegisterBenchmark(("utf8_decode/" + name + "/icu").c_str(), Utf8DecodeIcu, which);
      benchmark::RegisterBenchmark(("utf8_encode/" + name + "/ours").c_str(), Utf8EncodeOurs,
                                   which);
      benchmark::RegisterBenchmark(("utf8_encode/" + name + "/icu").c_str(), Utf8EncodeIcu, which);
    }
  }
  // The `tables` flag decides what "ours" means here: "cp_encode/1252_system_16B/ours" runs
  // `EncodeOurs` without a registry, while "1252_table" uses the loaded tables on whole texts.
  const std::vector<std::pair<std::string, CodePageCase>> cases = {
      {"1252_table", {1252, true, 0}},           {"1251_table", {1251, true, 0}},
      {"1253_table", {1253, true, 0}},           {"1252_system_16B", {1252, false, 16}},
      {"1251_system_16B", {1251, false, 16}},    {"1252_system_4KiB", {1252, false, 4096}},
      {"1251_system_4KiB", {1251, false, 4096}},
  };
  for (const auto& [name, which] : cases) {
    benchmark::RegisterBenchmark(("cp_encode/" + name + "/ours").c_str(), EncodeOurs, which);
    benchmark::RegisterBenchmark(("cp_encode/" + name + "/icu").c_str(), EncodeIcu, which);
    benchmark::RegisterBenchmark(("cp_decode/" + name + "/ours").c_str(), DecodeOurs, which);
    benchmark::RegisterBenchmark(("cp_decode/" + name + "/icu").c_str(), DecodeIcu, which);
  }
  for (uint32_t codePage : {1251u, 1252u, 1253u}) {
    // The explicit `size_t` gives both pairs the same type, which the braced list needs.
    for (auto [size, piece] : {std::pair{"64B", size_t{64}}, std::pair{"4KiB", size_t{4096}}}) {
      // `tables` is true for all of these; the "/system" variants clear it themselves, so one case
      // value serves all three converters.
      CodePageCase which{codePage, true, piece};
      std::string name = std::to_string(codePage) + "_" + size;
      benchmark::RegisterBenchmark(("cp_table_encode/" + name + "/ours").c_str(), EncodeOurs,
                                   which);
      benchmark::RegisterBenchmark(("cp_table_encode/" + name + "/system").c_str(), EncodeSystem,
                                   which);
      benchmark::RegisterBenchmark(("cp_table_encode/" + name + "/icu").c_str(), EncodeIcu, which);
      benchmark::RegisterBenchmark(("cp_table_decode/" + name + "/ours").c_str(), DecodeOurs,
                                   which);
      benchmark::RegisterBenchmark(("cp_table_decode/" + name + "/system").c_str(), DecodeSystem,
                                   which);
      benchmark::RegisterBenchmark(("cp_table_decode/" + name + "/icu").c_str(), DecodeIcu, which);
    }
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
