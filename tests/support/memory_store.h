// An in-memory SettingsStore for tests and fuzzers: each value name holds a
// missing, text, empty or other-type entry, writes are recorded in order, and
// single reads or writes can be made to fail.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "saver_error.h"
#include "settings.h"
#include "names.h"
#include "texts.h"

namespace rollimar {

class MemoryStore final : public SettingsStore {
 public:
  enum class WriteFailure {
    KeyCreate,  // the section key cannot be created
    SetValue,   // the value cannot be set
  };

  // Like a registry string value, the text ends at its first NUL.
  void SetText(std::string_view name, std::string_view text) {
    entries_[std::string(name)] = StoredRead{StoredRead::Kind::Text, std::string(text.substr(0, text.find('\0')))};
  }
  void SetEmpty(std::string_view name) { entries_[std::string(name)] = StoredRead{StoredRead::Kind::Empty, {}}; }
  void SetOtherType(std::string_view name) {
    entries_[std::string(name)] = StoredRead{StoredRead::Kind::OtherType, {}};
  }
  void Remove(std::string_view name) {
    if (auto it = entries_.find(name); it != entries_.end()) entries_.erase(it);
  }

  // The entry under name as Read reports it, without any failure.
  StoredRead Entry(std::string_view name) const {
    const auto it = entries_.find(name);
    return it == entries_.end() ? StoredRead{} : it->second;
  }

  // Every later read of name throws SaverError(FetchErrorText(name)).
  void FailReadOf(std::string_view name) { failingReads_.emplace(name); }

  // Every later write of name throws the given error and stores nothing.
  void FailWriteOf(std::string_view name, WriteFailure failure) { failingWrites_[std::string(name)] = failure; }

  // The successful writes, in order, as (name, text).
  const std::vector<std::pair<std::string, std::string>>& Writes() const { return writes_; }

  StoredRead Read(std::string_view name) override {
    if (failingReads_.find(name) != failingReads_.end()) throw SaverError(texts::FetchErrorText(name));
    return Entry(name);
  }

  void Write(std::string_view name, std::string_view text) override {
    if (const auto it = failingWrites_.find(name); it != failingWrites_.end()) {
      throw SaverError(it->second == WriteFailure::KeyCreate ? texts::KeyCreateErrorText(names::kSectionKey)
                                                             : texts::WriteErrorText(name));
    }
    SetText(name, text);
    writes_.emplace_back(name, text);
  }

 private:
  std::map<std::string, StoredRead, std::less<>> entries_;
  std::set<std::string, std::less<>> failingReads_;
  std::map<std::string, WriteFailure, std::less<>> failingWrites_;
  std::vector<std::pair<std::string, std::string>> writes_;
};

}  // namespace rollimar
