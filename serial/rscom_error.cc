// The serial channel's error: the text of each code, and the one line Describe makes of code,
// context and system error.
#include "serial/rscom_error.h"

#include <string>

namespace {

const char* TextOf(uint32_t code) {
  switch (code) {
    case TXErrorRScom::kAlreadyOpen:
      return "Ya conectado";
    case TXErrorRScom::kCannotOpen:
      return "";
    case TXErrorRScom::kSystemCall:
      return "Error de Windows:";
    case TXErrorRScom::kReceive:
      return "Error en la recepcion";
    case TXErrorRScom::kPortClosed:
      return "Error, puerto cerrado!";
    case TXErrorRScom::kTransmit:
      return "Error, en la transmision!";
    default:
      return "Error default";
  }
}

}  // namespace

TXErrorRScom::TXErrorRScom(uint32_t code, const char* message, uint32_t systemError)
    : code_(code), message_(message), systemError_(systemError) {}

void TXErrorRScom::Describe(DString& out) const {
  out.AssignText(TextOf(code_));
  if (!message_.IsEmpty()) {
    out.AppendChar(' ');
    out.Append(message_);
  }
  if (systemError_ != 0) {
    out.AppendText(" lasterror= ");
    out.AppendText(std::to_string(systemError_).c_str());
  }
}
