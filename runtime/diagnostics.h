// The one sink of the library's diagnostics: a line that says what went wrong, sent where
// VORELHAL_LOG chooses (standard error by default, the system log, or nowhere), so the library
// never writes to an application's standard error behind its back. Tests install a capture.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

// Where the diagnostics go.
enum class DiagnosticDestination { kStandardError, kSystemLog, kOff };

// What a VORELHAL_LOG value chooses: "stderr", "syslog" or "off"; unset (null) is standard
// error. Any other value is standard error too, and `complaint` then says so in one line.
struct DiagnosticChoice {
  DiagnosticDestination destination;
  std::string complaint;
};
DiagnosticChoice ChooseDiagnosticDestination(const char* value);

// Says `line` (one diagnostic, without its newline) at the destination VORELHAL_LOG chose when
// the first diagnostic was said. Control characters in it are escaped, so it stays one line. On
// standard error each line is one write, so lines of different threads never interleave; in the
// system log it is one LOG_USER message of level LOG_WARNING under the application's own
// identity (the program's name unless it called openlog). Safe from any thread.
void Diagnose(std::string_view line);

// Says each problem through Diagnose once while it persists: a line equal to the last one this
// reporter said is dropped, so a failing call that an application repeats does not flood it.
// Safe from any thread.
class ProblemReporter {
 public:
  void Report(const std::string& problem);
  // The problem is over: the next one is said even when it is the same again.
  void Forget();

 private:
  std::mutex mutex_;
  std::string last_;
};

// Says `line` at `destination` as Diagnose does, past the choice and any capture: Diagnose's
// last step, for tests of each destination.
void DiagnoseAt(DiagnosticDestination destination, std::string_view line);

// For tests: while a capture lives, every diagnostic is kept in it (and goes nowhere else), so a
// test reads what the library said. The latest capture wins; destroying it restores the one
// before, which must outlive it.
class DiagnosticCapture {
 public:
  DiagnosticCapture();
  ~DiagnosticCapture();
  DiagnosticCapture(const DiagnosticCapture&) = delete;
  DiagnosticCapture& operator=(const DiagnosticCapture&) = delete;

  // The lines said so far, each ending in a newline.
  std::string Text() const;

 private:
  friend void Diagnose(std::string_view line);
  std::string text_;
  DiagnosticCapture* previous_;
};
