// The journal of the platform calls made: the most recent calls only, so that a long-running
// application cannot grow it without bound. Entries are kept as raw fields and written out only
// when the journal is read, so that recording a call costs no formatting and no allocation.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

class CallJournal {
 public:
  // Once this many calls are held, the older half is dropped.
  static constexpr size_t kLimit = 10000;

  // Records "name(args)".
  void Record(std::string_view name, std::string_view args);
  // Records "name(a, b, ...)" for up to four numbers; `name` must outlive the journal (a literal).
  void Record(std::string_view name, std::initializer_list<int64_t> numbers);

  void Clear();
  // The calls held, oldest first, as "name(arguments)".
  std::vector<std::string> Texts() const;

 private:
  struct Entry {
    std::string text;       // the whole entry, for a call recorded with text arguments
    std::string_view name;  // the name and numbers of a call recorded with numbers
    std::array<int64_t, 4> numbers;
    size_t numberCount;
    bool numeric;

    std::string Text() const;
  };

  // The slot of a new entry at the end; drops the older half first when the journal is full.
  Entry& Append();

  // A ring once it has grown to kLimit entries: dropping the older half moves no entry.
  std::vector<Entry> entries_;
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace sim
