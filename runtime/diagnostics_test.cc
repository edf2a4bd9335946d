// Tests of the diagnostics sink: the choice VORELHAL_LOG makes, the capture tests read, one write
// per line on standard error (seen as one packet each on a packet socket), and the system log as
// the C library sends it, received on a socket that stands in for /dev/log in a mount namespace.
#include "runtime/diagnostics.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(DiagnosticChoice, EachValueChoosesItsDestinationAndAnyOtherSaysSo) {
  using D = DiagnosticDestination;
  const std::string complaint = "\" is not stderr, syslog or off; diagnostics go to standard error";
  struct Case {
    const char* value;
    DiagnosticDestination destination;
    std::string complaint;
  } cases[] = {
      {nullptr, D::kStandardError, ""},
      {"stderr", D::kStandardError, ""},
      {"syslog", D::kSystemLog, ""},
      {"off", D::kOff, ""},
      {"Syslog", D::kStandardError, "VORELHAL_LOG: \"Syslog" + complaint},
      {"off ", D::kStandardError, "VORELHAL_LOG: \"off " + complaint},
      {"a-value-much-longer-than-anybody-would-type", D::kStandardError,
       "VORELHAL_LOG: \"a-value-much-longer-than-anybody-would-t..." + complaint},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : c.value);
    DiagnosticChoice choice = ChooseDiagnosticDestination(c.value);
    EXPECT_EQ(choice.destination, c.destination);
    EXPECT_EQ(choice.complaint, c.complaint);
  }
}

TEST(DiagnosticCapture, KeepsEachLineEscapedAndTheLatestCaptureWins) {
  DiagnosticCapture outer;
  Diagnose("first");
  {
    DiagnosticCapture inner;
    Diagnose("a name\nwith a newline, a tab\t, an escape \x1b[2J and DEL \x7f");
    EXPECT_EQ(inner.Text(),
              "a name\\nwith a newline, a tab\\t, an escape \\x1b[2J and DEL \\x7f\n");
  }
  Diagnose("last");
  EXPECT_EQ(outer.Text(), "first\nlast\n");
}

TEST(ProblemReporter, SaysAProblemOnceWhileItPersistsAndAgainWhenForgotten) {
  DiagnosticCapture capture;
  ProblemReporter reporter;
  for (const char* problem : {"gone", "gone", "gone", "back", "gone", "gone"}) {
    reporter.Report(problem);
  }
  EXPECT_EQ(capture.Text(), "gone\nback\ngone\n");
  reporter.Forget();
  reporter.Report("gone");
  EXPECT_EQ(capture.Text(), "gone\nback\ngone\ngone\n");
}

TEST(DiagnosticCapture, LinesOfManyThreadsArriveWhole) {
  constexpr int kThreads = 8;
  constexpr int kLines = 200;
  DiagnosticCapture capture;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        Diagnose("thread " + std::to_string(t) + " line " + std::to_string(i));
    });
  }
  for (std::thread& thread : threads) thread.join();
  std::set<std::string> lines;
  std::string text = capture.Text();
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    lines.insert(text.substr(start, end - start));
  }
  EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  EXPECT_EQ(lines.count("thread 7 line 199"), 1u);
}

// Standard error swapped for one end of a packet socket while the test runs, so every write
// the sink makes arrives as one packet.
class PacketStandardError {
 public:
  PacketStandardError() {
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends_), 0);
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    dup2(ends_[0], STDERR_FILENO);
  }
  ~PacketStandardError() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    close(ends_[0]);
    close(ends_[1]);
  }
  // The next packet, or empty once none is waiting.
  std::string Next() const {
    char packet[4096];
    ssize_t got = recv(ends_[1], packet, sizeof packet, MSG_DONTWAIT);
    return got > 0 ? std::string(packet, static_cast<size_t>(got)) : "";
  }

 private:
  int ends_[2] = {-1, -1};
  int saved_ = -1;
};

TEST(DiagnosticDestinations, StandardErrorTakesEachLineInOneWrite) {
  PacketStandardError standardError;
  std::thread other([] { DiagnoseAt(DiagnosticDestination::kStandardError, "from a thread"); });
  other.join();
  errno = ENOSPC;
  DiagnoseAt(DiagnosticDestination::kStandardError, "path: a reason\nthat goes on");
  EXPECT_EQ(errno, ENOSPC) << "a diagnostic leaves the caller's errno";
  DiagnoseAt(DiagnosticDestination::kOff, "never seen");
  EXPECT_EQ(standardError.Next(), "from a thread\n");
  EXPECT_EQ(standardError.Next(), "path: a reason\\nthat goes on\n");
  EXPECT_EQ(standardError.Next(), "");
}

// What the C library sent to /dev/log for each line, said after `identity` was opened with
// openlog (none when null), received in a child with a mount namespace of its own; nullopt
// when no namespace can be made here.
std::optional<std::vector<std::string>> SystemLogMessages(const char* identity,
                                                          const std::vector<std::string>& lines) {
  int report[2];
  if (pipe(report) != 0) return std::nullopt;
  pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    int flags = CLONE_NEWNS | (geteuid() == 0 ? 0 : CLONE_NEWUSER);
    if (unshare(flags) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("none", "/dev", "tmpfs", 0, nullptr) != 0) {
      _exit(77);
    }
    int log = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(77);
    if (identity != nullptr) openlog(identity, 0, LOG_LOCAL0);
    for (const std::string& line : lines) {
      DiagnoseAt(DiagnosticDestination::kSystemLog, line);
      char message[1024];
      ssize_t got = recv(log, message, sizeof message - 1, 0);
      if (got <= 0) _exit(1);
      message[got] = '\n';
      if (write(report[1], message, static_cast<size_t>(got) + 1) != got + 1) _exit(1);
    }
    _exit(0);
  }
  close(report[1]);
  std::string text;
  char buffer[1024];
  for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::vector<std::string> messages;
  for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1) {
    messages.push_back(text.substr(start, end - start));
  }
  return messages;
}

TEST(DiagnosticDestinations, TheSystemLogGetsAUserWarningUnderTheApplicationsIdentity) {
  struct Case {
    const char* identity;
    std::string ending;
  } cases[] = {
      {nullptr, std::string(program_invocation_short_name) + ": path: a reason\\n"},
      {"navigator", "navigator: path: a reason\\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.identity == nullptr ? "no openlog" : c.identity);
    auto messages = SystemLogMessages(c.identity, {"path: a reason\n"});
    if (!messages) GTEST_SKIP() << "needs a mount namespace (unshare) to stand in for /dev/log";
    ASSERT_EQ(messages->size(), 1u);
    const std::string& message = messages->front();
    // LOG_USER (8) with LOG_WARNING (4), whatever facility openlog chose.
    EXPECT_EQ(message.substr(0, 4), "<12>") << message;
    EXPECT_TRUE(message.ends_with(c.ending)) << message;
  }
}

}  // namespace
