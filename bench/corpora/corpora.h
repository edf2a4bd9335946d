// Real text for the code page benchmarks, built at run time from installed Debian packages: the
// translated country and subdivision names of iso-codes and translated manual pages, grouped by
// script. Each corpus is several different texts, so that no branch pattern repeats.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The corpora by name: ascii, latin, cyrillic, greek, arabic, hebrew, cjk, words.
const std::vector<std::string>& CorpusNames();

// About `count` UTF-8 texts of `bytes` bytes each (cut at a character boundary) of the corpus;
// empty when the packages are not installed.
const std::vector<std::string>& CorpusTexts(const std::string& name);

inline constexpr size_t kCorpusTextBytes = 4096;
inline constexpr size_t kCorpusTextCount = 16;
