// The gps command: a receiver's sentences and frames with their checksum verdicts, read through
// the serial channel from a port, or from a capture replayed through a pseudo-terminal pair.
// Items go to standard output (text or one JSON object a line), the running count to standard
// error.
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/ce/last_error.h"
#include "platform/device/control.h"
#include "tools/halctl/command.h"
#include "tools/halctl/gps_replay.h"
#include "tools/halctl/gps_stream.h"

namespace {

using Args = std::span<char* const>;

constexpr std::string_view kUsage =
    "gps [PORT|DEVICE] [--baud N] [--seconds N] [--json] | gps --replay FILE "
    "[--rate BYTES_PER_S] [--json]";

struct GpsOptions {
  int32_t port = 0;  // COM1
  std::string device = "COM1";
  long long baud = 9600;
  long long seconds = 10;
  long long rate = 0;
  std::string replay;
  bool json = false;
};

int Usage() {
  std::cerr << "usage: halctl " << kUsage << '\n';
  return kExitUsage;
}

// "COM3", "COM3:" or "3" -> port 2 (COM1 is port 0); a device path is mapped to a COM number of
// halctl's own.
bool ParsePort(std::string_view text, int32_t& port) {
  if (text.starts_with("/")) {
    std::string path(text);
    sim::Update([&](sim::DeviceState& state) { state.serialPorts[kToolComNumber] = path; });
    port = static_cast<int32_t>(kToolComNumber) - 1;
    return true;
  }
  if (text.size() > 3 && (text.substr(0, 3) == "COM" || text.substr(0, 3) == "com")) {
    text.remove_prefix(3);
  }
  if (!text.empty() && text.back() == ':') text.remove_suffix(1);
  long long number = 0;
  if (!ParseInt(text, number) || number < 1 || number > 999999) return false;
  port = static_cast<int32_t>(number - 1);
  return true;
}

bool ParseOptions(Args args, GpsOptions& options) {
  bool portGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    auto value = [&](long long& number, long long low, long long high) {
      return i + 1 < args.size() && ParseInt(args[++i], number) && number >= low &&
             number <= high;
    };
    if (arg == "--json") {
      options.json = true;
    } else if (arg == "--baud") {
      if (!value(options.baud, 50, 4000000)) return false;
    } else if (arg == "--seconds") {
      if (!value(options.seconds, 1, 86400)) return false;
    } else if (arg == "--rate") {
      if (!value(options.rate, 1, 100000000)) return false;
    } else if (arg == "--replay") {
      if (i + 1 >= args.size()) return false;
      options.replay = args[++i];
    } else if (!arg.starts_with("-") && !portGiven) {
      if (!ParsePort(arg, options.port)) return false;
      options.device = arg.starts_with("/") ? std::string(arg)
                                            : "COM" + std::to_string(options.port + 1);
      portGiven = true;
    } else {
      return false;
    }
  }
  return options.replay.empty() || !portGiven;
}

// Prints each item as it completes and keeps the running count.
class Printer {
 public:
  explicit Printer(bool json) : json_(json), live_(isatty(STDERR_FILENO) != 0) {}

  void Bytes(std::string_view bytes) {
    items_.clear();
    splitter_.Feed(bytes, items_);
    Print();
  }

  void Finish() {
    items_.clear();
    splitter_.Finish(items_);
    Print();
    std::cerr << (live_ ? "\r" : "") << tally_.Summary() << '\n';
  }

 private:
  void Print() {
    for (const GpsItem& item : items_) {
      std::cout << (json_ ? ItemJson(item) : DescribeItem(item)) << '\n';
      tally_.Add(item);
    }
    std::cout.flush();
    if (live_ && !items_.empty()) std::cerr << '\r' << tally_.Summary() << std::flush;
  }

  const bool json_;
  const bool live_;
  GpsStreamSplitter splitter_;
  std::vector<GpsItem> items_;
  GpsTally tally_;
};

int Replay(const GpsOptions& options) {
  std::ifstream file(options.replay, std::ios::binary);
  if (!file) {
    std::cerr << "halctl: cannot read " << options.replay << '\n';
    return kExitUsage;
  }
  std::stringstream content;
  content << file.rdbuf();
  std::string capture = content.str();
  Printer printer(options.json);
  std::string error;
  bool ok = ReplayThroughPty(CaptureBody(capture), static_cast<uint32_t>(options.rate),
                             [&](std::string_view bytes) { printer.Bytes(bytes); }, error);
  printer.Finish();
  if (!ok) std::cerr << "halctl: gps: " << error << '\n';
  return ok ? kExitOk : kExitDeviceFailure;
}

int Listen(const GpsOptions& options) {
  TRscombase channel;
  if (!channel.Open(options.port, static_cast<uint32_t>(options.baud), false)) {
    std::cerr << "halctl: gps: cannot open " << options.device << " at " << options.baud
              << " baud (lasterror= " << ce::GetLastError() << ")\n";
    return kExitDeviceFailure;
  }
  Printer printer(options.json);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
  std::string error;
  bool ok = ReadChannel(
      channel, [&](bool) { return std::chrono::steady_clock::now() < end; },
      [&](std::string_view bytes) { printer.Bytes(bytes); }, error);
  printer.Finish();
  if (!ok) std::cerr << "halctl: gps: " << error << '\n';
  return ok ? kExitOk : kExitDeviceFailure;
}

int Gps(const HalLibrary&, Args args) {
  GpsOptions options;
  if (!ParseOptions(args, options)) return Usage();
  return options.replay.empty() ? Listen(options) : Replay(options);
}

}  // namespace

std::vector<Command> GpsCommands() { return {{"gps", kUsage, Gps}}; }
