// Real text for the code page and search benchmarks, built at run time from installed Debian
// packages: the message catalogues of every package that ships a translation (iso-codes,
// coreutils, apt, glib and the rest), translated manual pages, and the emoji names of
// unicode-data for characters of four bytes, grouped by script. Each corpus is several different
// texts, so that no branch pattern repeats.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The corpora by name: ascii, latin, cyrillic, greek, arabic, hebrew, cjk, words (words of
// every script in turn), emoji (four-byte characters among ASCII names).
const std::vector<std::string>& CorpusNames();

inline constexpr size_t kCorpusTextBytes = 4096;
inline constexpr size_t kCorpusTextCount = 16;

// Up to kCorpusTextCount UTF-8 texts of the corpus (fewer of the sizes above 512 KiB) of at
// most `bytes` bytes each and more than half that, cut between words; empty when the packages
// are not installed.
const std::vector<std::string>& CorpusTexts(const std::string& name,
                                            size_t bytes = kCorpusTextBytes);
