// The gps command: a receiver's sentences and frames with their checksum verdicts, read through
// the serial channel from a port, or from a capture replayed through a pseudo-terminal pair.
// Items go to standard output (text or one JSON object a line), the running count to standard
// error.
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "platform/ce/last_error.h"
#include "tools/halctl/cli.h"
#include "tools/halctl/command.h"
#include "tools/halctl/command_input.h"
#include "tools/halctl/device_control.h"
#include "tools/halctl/gps_capture.h"
#include "tools/halctl/gps_replay.h"
#include "tools/halctl/gps_serve.h"
#include "tools/halctl/gps_stream.h"

namespace {

constexpr std::string_view kUsage =
    "gps [PORT|DEVICE] [--baud N] [--seconds N] | gps --replay FILE [--rate BYTES_PER_S] | "
    "gps serve --replay FILE [--baud N | --rate BYTES_PER_S] [--loop] [--port COMn]";

struct GpsOptions {
  std::string portName;
  long long baud = 9600;
  long long seconds = 10;
  long long rate = 0;
  std::string replay;
};

// "COM3", "COM3:" or "3" -> 3.
std::optional<long long> ComNumber(std::string_view text) {
  if (text.size() > 3 && (text.substr(0, 3) == "COM" || text.substr(0, 3) == "com")) {
    text.remove_prefix(3);
  }
  if (!text.empty() && text.back() == ':') text.remove_suffix(1);
  std::optional<long long> number = ParseInt(text);
  if (!number || *number < 1 || *number > 999999) return std::nullopt;
  return number;
}

bool IsDevicePath(std::string_view text) {
  return text.starts_with("/");
}

std::string CheckPort(std::string& text) {
  if (IsDevicePath(text) || ComNumber(text)) return {};
  return "not a port: " + Quoted(text) + " (COM1, COM3:, 3 or a device path)";
}

// COM1 .. COM9, which a profile maps as well, for the port a replay is served on.
std::string CheckServedPort(std::string& text) {
  std::optional<long long> number = ComNumber(text);
  if (!number || *number > device::LastMappableComNumber()) {
    return "not a port to serve on: " + Quoted(text) + " (COM1 to COM" +
           std::to_string(device::LastMappableComNumber()) + ")";
  }
  text = std::to_string(*number);
  return {};
}

// gps serve: its own command line under gps.
CLI::App* DefineServe(CLI::App& gps, ServeOptions& options) {
  CLI::App* serve =
      gps.add_subcommand("serve", "a capture served to applications as a receiver on a COM port");
  serve->allow_extras(false);
  serve->add_option("--replay", options.replay, "the capture to play")->required();
  CLI::Option* baud = serve->add_option("--baud", options.baud, "the receiver's line speed (9600)")
                          ->transform(IntegerIn(50, 4000000));
  serve->add_option("--rate", options.rate, "bytes a second (a tenth of the line speed)")
      ->transform(IntegerIn(1, 100000000))
      ->excludes(baud);
  serve->add_flag("--loop", options.loop, "play the capture again each time it ends");
  serve->add_option("--port", options.comNumber, "the COM port applications open (COM1 .. COM9)")
      ->transform(SelfExplainedCheck(CheckServedPort));
  return serve;
}

// The channel's port number (COM1 is port 0) and how a message names it; a device path is mapped
// to a COM number of halctl's own.
std::pair<int32_t, std::string> OpenedPort(const std::string& name) {
  if (name.empty()) return {0, "COM1"};
  if (IsDevicePath(name)) {
    device::MapPort(kToolComNumber, name);
    return {static_cast<int32_t>(kToolComNumber) - 1, Quoted(name)};
  }
  long long number = *ComNumber(name);
  return {static_cast<int32_t>(number - 1), "COM" + std::to_string(number)};
}

// Prints each item as it completes and keeps the running count.
class Printer {
 public:
  explicit Printer(const Output& out) : out_(out), live_(isatty(STDERR_FILENO) != 0) {}

  // False once the output has failed, so that reading can stop.
  bool Bytes(std::string_view bytes) {
    items_.clear();
    splitter_.Feed(bytes, items_);
    Print();
    // The receiver's bytes come as they are read, so each read's items go out together.
    if (printing_ && !items_.empty()) printing_ = out_.Flush();
    return printing_;
  }

  // What is left in the splitter is an item of its own only when the stream ended by itself.
  void Finish() {
    items_.clear();
    if (printing_) splitter_.Finish(items_);
    Print();
    std::cerr << (live_ ? "\r" : "") << tally_.Summary() << '\n';
  }

 private:
  void Print() {
    for (const GpsItem& item : items_) {
      Record record;
      Json fields = ItemFields(item);
      for (const auto& [name, value] : fields.items()) record.Field(name, value);
      tally_.Add(item);
      printing_ = out_.Print(record.Line(DescribeItem(item)));
      if (!printing_) break;
    }
    if (live_ && !items_.empty()) std::cerr << '\r' << tally_.Summary() << std::flush;
  }

  const Output& out_;
  const bool live_;
  GpsStreamSplitter splitter_;
  std::vector<GpsItem> items_;
  GpsTally tally_;
  bool printing_ = true;
};

// The count goes out whether or not the reading failed; the failure after it.
int Finished(Printer& printer, const Result<void>& read) {
  printer.Finish();
  return read ? kExitOk : Failed("gps: " + read.error());
}

int Replay(const GpsOptions& options, const Output& out) {
  Result<CommandInput> capture = CommandInput::Open(options.replay);
  if (!capture) return Failed(capture.error());
  ReplaySource source = CaptureSource(*capture, false);
  Printer printer(out);
  Result<void> played =
      ReplayThroughPty(source, static_cast<uint32_t>(options.rate),
                       [&](std::string_view bytes) { return printer.Bytes(bytes); });
  return Finished(printer, played);
}

int Listen(const GpsOptions& options, const Output& out) {
  auto [port, portName] = OpenedPort(options.portName);
  TRscombase channel;
  if (!channel.Open(port, static_cast<uint32_t>(options.baud), false)) {
    return Failed("gps: cannot open " + portName + " at " + std::to_string(options.baud) +
                  " baud (lasterror= " + std::to_string(ce::GetLastError()) + ")");
  }
  Printer printer(out);
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
  Result<void> read = ReadChannel(
      channel, [&](bool) { return std::chrono::steady_clock::now() < end; },
      [&](std::string_view bytes) { return printer.Bytes(bytes); });
  return Finished(printer, read);
}

CommandRun Gps(CommandLine& line) {
  auto options = std::make_shared<GpsOptions>();
  CLI::App& app = line.app();
  CLI::Option* port =
      app.add_option("PORT", options->portName,
                     "COM1 (the default), COM3: or 3, or a device path such as /dev/ttyUSB0")
          ->check(SelfExplainedCheck(CheckPort));
  app.add_option("--baud", options->baud, "line speed (9600)")->transform(IntegerIn(50, 4000000));
  app.add_option("--seconds", options->seconds, "how long to listen (10)")
      ->transform(IntegerIn(1, 86400));
  app.add_option("--replay", options->replay, "a capture to play instead of a port")
      ->excludes(port);
  app.add_option("--rate", options->rate, "the replay's bytes a second (as fast as it goes)")
      ->transform(IntegerIn(1, 100000000));
  auto serveOptions = std::make_shared<ServeOptions>();
  CLI::App* serve = DefineServe(app, *serveOptions);
  return OnDevice([options, serveOptions, serve](const HalLibrary&, const Output& out) {
    if (serve->parsed()) return ServeReplay(*serveOptions, out);
    return options->replay.empty() ? Listen(*options, out) : Replay(*options, out);
  });
}

}  // namespace

std::vector<Command> GpsCommands() {
  return {{"gps", kUsage, "a GPS receiver's sentences and frames with their checksum verdicts",
           "halctl gps COM1 --baud 4800 --seconds 30\n"
           "halctl gps /dev/ttyUSB0 --json\n"
           "halctl gps --replay capture.log --rate 960 --json\n"
           "halctl --device navigator.txt gps serve --replay drive.log --loop --port COM3",
           Gps}};
}
