// The destination is chosen once, on the first diagnostic, through the environment reader, which
// may itself have something to say (a variable ignored in a privileged process): what is said
// while choosing is held and said once the choice is made. One lock orders the lines, the capture
// and the held ones; the sink is never destroyed, as diagnostics may come from exit-time teardown.
#include "runtime/diagnostics.h"

#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>

#include "runtime/environment.h"
#include "runtime/quoting.h"

namespace {

constexpr const char* kVariable = "VORELHAL_LOG";

struct Sink {
  DiagnosticDestination destination = DiagnosticDestination::kStandardError;
  std::vector<std::string> held;
  std::mutex mutex;
  DiagnosticCapture* capture = nullptr;
};

// The lines said on this thread while it chooses the destination, or null.
thread_local std::vector<std::string>* heldWhileChoosing = nullptr;

Sink& TheSink() {
  static Sink* sink = [] {
    std::vector<std::string> held;
    heldWhileChoosing = &held;
    DiagnosticChoice choice = ChooseDiagnosticDestination(SettingFromEnvironment(kVariable));
    heldWhileChoosing = nullptr;
    if (!choice.complaint.empty()) held.push_back(EscapedControls(choice.complaint));
    auto* made = new Sink;
    made->destination = choice.destination;
    made->held = std::move(held);
    return made;
  }();
  return *sink;
}

// Writes all of `line` and its newline in one write where the descriptor takes it whole; a
// closed or failing standard error loses the line, never the caller.
void WriteToStandardError(std::string line) {
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    rest.remove_prefix(static_cast<size_t>(written));
  }
}

// `line`, already escaped, at `destination`.
void Say(DiagnosticDestination destination, std::string line) {
  switch (destination) {
    case DiagnosticDestination::kStandardError:
      WriteToStandardError(std::move(line));
      break;
    case DiagnosticDestination::kSystemLog:
      // No openlog: an application's own identity and options stay as it set them.
      syslog(LOG_USER | LOG_WARNING, "%s", line.c_str());
      break;
    case DiagnosticDestination::kOff:
      break;
  }
}

}  // namespace

DiagnosticChoice ChooseDiagnosticDestination(const char* value) {
  if (value == nullptr) return {DiagnosticDestination::kStandardError, ""};
  std::string_view name = value;
  if (name == "stderr") return {DiagnosticDestination::kStandardError, ""};
  if (name == "syslog") return {DiagnosticDestination::kSystemLog, ""};
  if (name == "off") return {DiagnosticDestination::kOff, ""};
  return {DiagnosticDestination::kStandardError,
          std::string(kVariable) + ": \"" + Quoted(name) +
              "\" is not stderr, syslog or off; diagnostics go to standard error"};
}

void Diagnose(std::string_view line) {
  if (heldWhileChoosing != nullptr) {
    heldWhileChoosing->push_back(EscapedControls(line));
    return;
  }
  int savedErrno = errno;
  Sink& sink = TheSink();
  std::string escaped = EscapedControls(line);
  {
    std::lock_guard<std::mutex> lock(sink.mutex);
    sink.held.push_back(std::move(escaped));
    for (std::string& said : sink.held) {
      if (sink.capture != nullptr) {
        sink.capture->text_ += said + '\n';
      } else {
        Say(sink.destination, std::move(said));
      }
    }
    sink.held.clear();
  }
  errno = savedErrno;
}

void ProblemReporter::Report(const std::string& problem) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (problem == last_) return;
  Diagnose(problem);
  last_ = problem;
}

void ProblemReporter::Forget() {
  std::lock_guard<std::mutex> lock(mutex_);
  last_.clear();
}

void DiagnoseAt(DiagnosticDestination destination, std::string_view line) {
  int savedErrno = errno;
  Say(destination, EscapedControls(line));
  errno = savedErrno;
}

DiagnosticCapture::DiagnosticCapture() {
  Sink& sink = TheSink();
  std::lock_guard<std::mutex> lock(sink.mutex);
  previous_ = sink.capture;
  sink.capture = this;
}

DiagnosticCapture::~DiagnosticCapture() {
  Sink& sink = TheSink();
  std::lock_guard<std::mutex> lock(sink.mutex);
  sink.capture = previous_;
}

std::string DiagnosticCapture::Text() const {
  Sink& sink = TheSink();
  std::lock_guard<std::mutex> lock(sink.mutex);
  return text_;
}
