// One result of a halctl command, shaped once for both of its forms: the text lines the command
// has always printed, and (with --json) one JSON object on one line whose field names are shared
// by every command. A command builds a Record and hands it to Output, which picks the form.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tools/halctl/output_stream.h"

using Json = nlohmann::ordered_json;

class Record {
 public:
  // A field shown in text by `line` (one line, without its line feed).
  Record& Add(std::string_view name, Json value, std::string_view line);
  // A field only the JSON form carries (the text form shows it some other way, or not at all).
  Record& Field(std::string_view name, Json value);
  // Text only: a whole line, or bytes written exactly as they are.
  Record& Line(std::string_view line);
  Record& Bytes(std::string_view bytes);

  const Json& Fields() const { return fields_; }
  const std::string& Text() const { return text_; }

 private:
  Json fields_ = Json::object();
  std::string text_;
};

class Output {
 public:
  Output(bool json, OutputStream& stream) : json_(json), stream_(stream) {}

  bool Json() const { return json_; }
  // Writes `record` to the stream as one record; false once the stream has failed, so that a
  // command going through many records can stop (the failure itself is reported at the end).
  bool Print(const Record& record) const;
  // Writes what is held back now: a live stream hands on each batch of records as it arrives.
  bool Flush() const;

 private:
  bool json_;
  OutputStream& stream_;
};

// A JSON object as one line of ASCII (other characters as \u escapes). Text that is not UTF-8 has
// each bad byte replaced by U+FFFD; where the exact bytes matter a command gives them in hex.
std::string JsonLine(const Json& object);
