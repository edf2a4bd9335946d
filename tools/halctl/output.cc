// Text and JSON forms of a command's record, built together so that both always carry the same
// fields; see output.h.
#include "tools/halctl/output.h"

Record& Record::Add(std::string_view name, ::Json value, std::string_view line) {
  Field(name, std::move(value));
  return Line(line);
}

Record& Record::Field(std::string_view name, ::Json value) {
  fields_[std::string(name)] = std::move(value);
  return *this;
}

Record& Record::Line(std::string_view line) {
  text_.append(line);
  text_ += '\n';
  return *this;
}

Record& Record::Bytes(std::string_view bytes) {
  text_.append(bytes);
  return *this;
}

bool Output::Print(const Record& record) const {
  if (json_) {
    stream_.Write(JsonLine(record.Fields()) + '\n');
  } else {
    stream_.Write(record.Text());
  }
  stream_.EndRecord();
  return !stream_.Failed();
}

bool Output::Flush() const {
  return stream_.Flush().ok();
}

std::string JsonLine(const ::Json& object) {
  return object.dump(-1, ' ', true, ::Json::error_handler_t::replace);
}
