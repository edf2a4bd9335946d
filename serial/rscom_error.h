// TXErrorRScom: what the serial channel throws (by value) when a port operation fails: a code,
// a context text and the system's error number. Describe turns it into one line of text.
#pragma once

#include <cstdint>

#include "strings/dstring.h"

class TXErrorRScom {
 public:
  // The codes and the text each one describes.
  static constexpr uint32_t kAlreadyOpen = 0;  // "Ya conectado"
  static constexpr uint32_t kCannotOpen = 1;   // (empty text)
  static constexpr uint32_t kSystemCall = 2;   // "Error de Windows:"
  static constexpr uint32_t kReceive = 3;      // "Error en la recepcion"
  static constexpr uint32_t kPortClosed = 4;   // "Error, puerto cerrado!"
  static constexpr uint32_t kTransmit = 5;     // "Error, en la transmision!"
  // Any other code reads "Error default".

  explicit TXErrorRScom(uint32_t code, const char* message = "", uint32_t systemError = 0);

  uint32_t code() const { return code_; }
  const DString& message() const { return message_; }
  uint32_t systemError() const { return systemError_; }

  // Replaces `out` by the code's text, then " " and the message when there is one, then
  // " lasterror= N" when the system error is not 0.
  void Describe(DString& out) const;

 private:
  uint32_t code_;
  DString message_;
  uint32_t systemError_;
};
