// The call journal's ring of entries and their text. Slots are reused once the ring has grown to
// its full size, so a text entry keeps its string's storage for the next call that lands there.
#include "platform/device/call_journal.h"

#include <algorithm>

namespace sim {

std::string CallJournal::Entry::Text() const {
  if (!numeric) return text;
  std::string entry(name);
  entry += '(';
  for (size_t i = 0; i < numberCount; ++i) {
    if (i > 0) entry += ", ";
    entry += std::to_string(numbers[i]);
  }
  entry += ')';
  return entry;
}

CallJournal::Entry& CallJournal::Append() {
  if (count_ == kLimit) {
    first_ = (first_ + kLimit / 2) % kLimit;
    count_ -= kLimit / 2;
  }
  // Until the ring is full, first_ stays 0 and entries are added at the end.
  size_t slot = first_ + count_;
  if (entries_.size() == kLimit) {
    slot %= kLimit;
  } else if (slot == entries_.size()) {
    entries_.emplace_back();
  }
  ++count_;
  return entries_[slot];
}

void CallJournal::Record(std::string_view name, std::string_view args) {
  Entry& entry = Append();
  entry.numeric = false;
  entry.text.assign(name);
  entry.text += '(';
  entry.text += args;
  entry.text += ')';
}

void CallJournal::Record(std::string_view name, std::initializer_list<int64_t> numbers) {
  Entry& entry = Append();
  entry.numeric = true;
  entry.name = name;
  entry.numberCount = std::min(numbers.size(), entry.numbers.size());
  std::copy_n(numbers.begin(), entry.numberCount, entry.numbers.begin());
}

void CallJournal::Clear() {
  first_ = 0;
  count_ = 0;
}

std::vector<std::string> CallJournal::Texts() const {
  std::vector<std::string> texts;
  texts.reserve(count_);
  for (size_t i = 0; i < count_; ++i) texts.push_back(entries_[(first_ + i) % kLimit].Text());
  return texts;
}

}  // namespace sim
