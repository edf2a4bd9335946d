// Reads the msgstr texts of the message catalogues (.mo) and the prose lines of the gzip'd roff
// manual pages (through gzip -dc), keeps each script's own words, and joins them into texts of
// the size asked for; the "words" corpus alternates words of every script.
#include "bench/corpora/corpora.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string_view>

#include "runtime/file_read.h"

namespace {

namespace fs = std::filesystem;

struct Script {
  std::vector<std::string> locales;       // message catalogues' translations
  std::vector<std::string> manLanguages;  // /usr/share/man/LANG (empty: the English pages)
  bool (*keeps)(char32_t);                // the characters of the script (ASCII is always kept)
  std::vector<std::string> files = {};    // plain text files of the script
};

bool IsLatin(char32_t c) {
  return c >= 0xC0 && c < 0x250;
}
bool IsCyrillic(char32_t c) {
  return c >= 0x400 && c < 0x530;
}
bool IsGreek(char32_t c) {
  return c >= 0x370 && c < 0x400;
}
bool IsArabic(char32_t c) {
  return c >= 0x600 && c < 0x700;
}
bool IsHebrew(char32_t c) {
  return c >= 0x590 && c < 0x600;
}
bool IsCjk(char32_t c) {
  return (c >= 0x3000 && c < 0xA000) || (c >= 0xAC00 && c < 0xD7B0) || (c >= 0xFF00 && c < 0xFFF0);
}
bool IsNone(char32_t) {
  return false;
}
bool IsFourBytes(char32_t c) {
  return c >= 0x10000 && c < 0x110000;
}

const std::map<std::string, Script>& Scripts() {
  static const std::map<std::string, Script> scripts = {
      {"ascii", {{}, {""}, IsNone}},
      {"latin", {{"de", "fr", "pl", "cs", "hu", "es", "pt", "tr"}, {"de", "fr", "pl"}, IsLatin}},
      {"cyrillic", {{"ru", "uk", "bg", "sr", "be"}, {"ru"}, IsCyrillic}},
      {"greek", {{"el"}, {}, IsGreek}},
      {"arabic", {{"ar", "fa"}, {}, IsArabic}},
      {"hebrew", {{"he"}, {}, IsHebrew}},
      {"cjk", {{"ja", "zh_CN", "zh_TW", "ko"}, {"ja", "zh_CN", "zh_TW", "ko"}, IsCjk}},
      {"emoji", {{}, {}, IsFourBytes, {"/usr/share/unicode/emoji/emoji-test.txt"}}},
  };
  return scripts;
}

// A failed read gives an empty string, which MessageTexts then rejects, because Le32 reads 0 where
// the magic number should be.
std::string ReadFile(const fs::path& path) {
  Result<std::string> contents = ReadWholeFile(path.string(), 64 << 20, FileKind::kRegular);
  return contents ? *contents : std::string();
}

// Reads 0 when fewer than four bytes are left, so callers can probe short data. memcpy allows an
// offset of any alignment.
uint32_t Le32(const std::string& data, size_t at) {
  uint32_t value = 0;
  if (at + 4 <= data.size()) std::memcpy(&value, data.data() + at, 4);
  return value;
}

// The translations of a .mo catalogue, one a line.
std::string MessageTexts(const fs::path& path) {
  std::string data = ReadFile(path);
  std::string texts;
  if (Le32(data, 0) != 0x950412DEu) return texts;
  uint32_t count = Le32(data, 8);
  // The header holds the number of strings at byte 8 and the offset of the translation table at
  // byte 16. Each table entry is a length and an offset of four bytes each, so entry 3 has its
  // length at table + 24 and its offset at table + 28.
  uint32_t table = Le32(data, 16);
  for (uint32_t n = 1; n < count; ++n) {  // entry 0 is the catalogue's header
    uint32_t length = Le32(data, table + 8 * n);
    uint32_t offset = Le32(data, table + 8 * n + 4);
    // Widened before the addition, so that the sum cannot wrap at 32 bits and pass the check. An
    // entry out of range ends the loop but keeps the texts gathered so far.
    if (static_cast<size_t>(offset) + length > data.size()) break;
    texts.append(data, offset, length);
    texts += '\n';
  }
  return texts;
}

// The prose of a gzip'd roff page: lines that are not requests or comments.
std::string ManualProse(const fs::path& path) {
  std::string command = "gzip -dc '" + path.string() + "' 2>/dev/null";
  std::string roff;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char chunk[65536];
    size_t got;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) roff.append(chunk, got);
    pclose(pipe);
  }
  std::string prose;
  for (size_t start = 0; start < roff.size();) {
    // A last line without a newline makes find return npos, which min turns into the end of the
    // text; start then passes the end and the loop stops.
    size_t end = std::min(roff.find('\n', start), roff.size());
    std::string_view line(roff.data() + start, end - start);
    start = end + 1;
    if (line.empty() || line[0] == '.' || line[0] == '\'' || line.starts_with("\\\"")) continue;
    prose += line;
    prose += '\n';
  }
  return prose;
}

// The code point at text[i] and its length; a malformed sequence reads as U+FFFD of one byte.
char32_t NextCodePoint(const std::string& text, size_t i, size_t& length) {
  auto lead = static_cast<uint8_t>(text[i]);
  length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || i + length > text.size()) {
    length = 1;
    return 0xFFFD;
  }
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    auto next = static_cast<uint8_t>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      length = 1;
      return 0xFFFD;
    }
    c = c << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed too (some catalogues are in
  // other encodings, whose bytes can look like such sequences).
  constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[length] || (c >= 0xD800 && c < 0xE000) || c > 0x10FFFF) {
    length = 1;
    return 0xFFFD;
  }
  return c;
}

// The words of `text` whose characters are printable ASCII or the script's.
std::vector<std::string> ScriptWords(const std::string& text, bool (*keeps)(char32_t)) {
  std::vector<std::string> words;
  std::string word;
  // One foreign character condemns the whole word: "naïve" is left out of the ASCII corpus rather
  // than shortened to "nave".
  bool clean = true;
  auto finish = [&] {
    if (!word.empty() && clean) words.push_back(word);
    word.clear();
    clean = true;
  };
  for (size_t i = 0; i < text.size();) {
    size_t length;
    char32_t c = NextCodePoint(text, i, length);
    if (c == U' ' || c == U'\n' || c == U'\t') {
      finish();
    } else {
      clean = clean && ((c >= 0x21 && c < 0x7F) || keeps(c));
      word.append(text, i, length);
    }
    i += length;
  }
  // The text need not end in a separator, so the last word is finished here.
  finish();
  return words;
}

std::vector<std::string> SourceTexts(const Script& script) {
  std::vector<std::string> texts;
  // The country names first, as before, then every other package's catalogue in name order.
  for (const std::string& locale : script.locales) {
    fs::path folder = "/usr/share/locale/" + locale + "/LC_MESSAGES";
    if (!fs::is_directory(folder)) continue;
    std::vector<fs::path> catalogues;
    for (const auto& entry : fs::directory_iterator(folder)) catalogues.push_back(entry.path());
    std::sort(catalogues.begin(), catalogues.end(), [](const fs::path& a, const fs::path& b) {
      bool aFirst = a.stem() == "iso_3166-1" || a.stem() == "iso_3166-2";
      bool bFirst = b.stem() == "iso_3166-1" || b.stem() == "iso_3166-2";
      return aFirst != bFirst ? aFirst : a < b;
    });
    for (const fs::path& path : catalogues) texts.push_back(MessageTexts(path));
  }
  for (const std::string& file : script.files) texts.push_back(ReadFile(file));
  for (const std::string& language : script.manLanguages) {
    fs::path folder = "/usr/share/man/" + (language.empty() ? "" : language + "/") + "man1";
    if (!fs::is_directory(folder)) continue;
    std::vector<fs::path> pages;
    for (const auto& entry : fs::directory_iterator(folder)) pages.push_back(entry.path());
    std::sort(pages.begin(), pages.end());
    for (size_t n = 0; n < pages.size() && n < 40; ++n) texts.push_back(ManualProse(pages[n]));
  }
  return texts;
}

// Words joined by spaces into texts of up to `bytes`, the words taken in turn from the sources
// (one source a text where there are enough, so the texts differ).
std::vector<std::string> Cut(const std::vector<std::vector<std::string>>& sources, size_t bytes) {
  std::vector<std::string> texts;
  std::vector<size_t> next(sources.size(), 0);
  size_t source = 0;
  // Fewer texts of the largest sizes, so that a corpus stays within a few MiB.
  const size_t count = std::clamp<size_t>((8 << 20) / bytes, 1, kCorpusTextCount);
  for (size_t turn = 0; texts.size() < count && turn < 64 * kCorpusTextCount; ++turn) {
    std::string text;
    size_t empty = 0;
    while (empty < sources.size()) {
      const std::vector<std::string>& words = sources[source];
      if (words.empty()) {
        ++empty;
        source = (source + 1) % sources.size();
        continue;
      }
      const std::string& word = words[next[source]++ % words.size()];
      if (text.size() + word.size() + 1 > bytes) break;
      if (!text.empty()) text += ' ';
      text += word;
      if (sources.size() > 1 && next[source] % 97 == 0) source = (source + 1) % sources.size();
    }
    if (text.size() > bytes / 2) texts.push_back(text);
    source = (source + 1) % sources.size();
  }
  return texts;
}

std::vector<std::string> BuildCorpus(const std::string& name, size_t bytes) {
  if (name == "words") {
    // One word of each script in turn.
    std::vector<std::vector<std::string>> perScript;
    for (const auto& [script, unused] : Scripts()) {
      std::vector<std::string> words;
      for (const std::string& text : CorpusTexts(script)) {
        std::vector<std::string> more = ScriptWords(text, Scripts().at(script).keeps);
        words.insert(words.end(), more.begin(), more.end());
      }
      perScript.push_back(words);
    }
    std::vector<std::string> mixed;
    for (size_t n = 0; mixed.size() < 64 * 1024; ++n) {
      for (std::vector<std::string>& words : perScript) {
        if (!words.empty()) mixed.push_back(words[(n * 31 + mixed.size()) % words.size()]);
      }
      if (n > 64 * 1024) break;
    }
    std::vector<std::vector<std::string>> sources;
    for (size_t k = 0; k < kCorpusTextCount; ++k) {
      sources.emplace_back(mixed.begin() + static_cast<std::ptrdiff_t>(k * mixed.size() / 16),
                           mixed.end());
    }
    return Cut(sources, bytes);
  }
  const Script& script = Scripts().at(name);
  std::vector<std::vector<std::string>> sources;
  for (const std::string& text : SourceTexts(script)) {
    std::vector<std::string> words = ScriptWords(text, script.keeps);
    if (!words.empty()) sources.push_back(std::move(words));
  }
  if (sources.empty()) return {};
  return Cut(sources, bytes);
}

}  // namespace

const std::vector<std::string>& CorpusNames() {
  static const std::vector<std::string> names = {"ascii",  "latin", "cyrillic", "greek", "arabic",
                                                 "hebrew", "cjk",   "words",    "emoji"};
  return names;
}

const std::vector<std::string>& CorpusTexts(const std::string& name, size_t bytes) {
  static std::map<std::pair<std::string, size_t>, std::vector<std::string>> built;
  auto key = std::make_pair(name, bytes);
  auto found = built.find(key);
  if (found == built.end()) found = built.emplace(key, BuildCorpus(name, bytes)).first;
  return found->second;
}
