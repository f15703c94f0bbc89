#pragma once
// The printer: what the BIOS printer service was to the program (status,
// initialise, send one character) over a destination of ours.
//
// Bytes sent are collected into a job; endJob() hands the job over: to the
// system's print spooler (`lp`) or another command, which reads it on its
// standard input, or appended to a file. A job that could not be handed over
// is kept, the status reports an I/O error, and initialise() tries it again.
//
// Status bits are those of the BIOS service: bit 7 not busy, bit 5 out of
// paper, bit 4 selected, bit 3 I/O error, bit 0 time-out.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tv::platform {

namespace printer_status {
constexpr uint8_t kTimeOut = 0x01;
constexpr uint8_t kIoError = 0x08;
constexpr uint8_t kSelected = 0x10;
constexpr uint8_t kOutOfPaper = 0x20;
constexpr uint8_t kNotBusy = 0x80;
constexpr uint8_t kReady = kNotBusy | kSelected;
constexpr bool isError(uint8_t s) { return (s & (kTimeOut | kIoError)) != 0; }
}  // namespace printer_status

class Printer {
 public:
  virtual ~Printer() = default;
  virtual uint8_t status() = 0;            // function 2
  virtual uint8_t initialise() = 0;        // function 1: the status afterwards
  virtual uint8_t send(uint8_t byte) = 0;  // function 0: the status after sending
  // Hands the bytes sent since the last job over; false when that failed
  // (the job is kept for initialise() to retry).
  virtual bool endJob() = 0;
  // Drops a job that could not be handed over, and the error with it.
  virtual void discardJob() {}
};

// A printer for tests: keeps what it was sent; its status is set by hand.
class MemoryPrinter : public Printer {
 public:
  uint8_t status() override;
  uint8_t initialise() override;
  uint8_t send(uint8_t byte) override;
  bool endJob() override;

  // Status reported from now on (kReady by default).
  void setStatus(uint8_t bits) { status_ = bits; }
  // Status that initialise() leaves (by default: unchanged).
  void setStatusAfterInitialise(uint8_t bits) {
    afterInit_ = bits;
    hasAfterInit_ = true;
  }
  // The next `polls` status queries report busy (bit 7 clear).
  void setBusyPolls(int polls) { busyPolls_ = polls; }
  // The n-th send from now (1 = the next) is refused with an I/O error and
  // the status stays in error until set again. 0 turns it off.
  void failSendAfter(int n) { failCountdown_ = n; }

  const std::string& printed() const { return printed_; }  // everything accepted
  const std::vector<std::string>& jobs() const { return jobs_; }
  int initialiseCount() const { return initCount_; }
  int statusCount() const { return statusCount_; }

 private:
  uint8_t status_ = printer_status::kReady;
  uint8_t afterInit_ = 0;
  bool hasAfterInit_ = false;
  int busyPolls_ = 0;
  int failCountdown_ = 0;
  int initCount_ = 0;
  int statusCount_ = 0;
  std::string printed_;
  std::string current_;
  std::vector<std::string> jobs_;
};

// Collects a job and delivers it on endJob(); File and Command destinations.
class JobPrinter : public Printer {
 public:
  ~JobPrinter() override;  // delivers what is still pending
  uint8_t status() override;
  uint8_t initialise() override;
  uint8_t send(uint8_t byte) override;
  bool endJob() override;
  void discardJob() override;

 protected:
  virtual bool deliver(const std::string& job) = 0;
  // Whether the destination can take a job at all (checked by initialise()).
  virtual bool reachable() { return true; }
  // Whether the destination is known to be unable to take a job before one
  // is tried (a print command that is not installed).
  virtual bool offline() { return false; }
  // Derived destructors call this first, while deliver() is still theirs.
  void flushPending();

 private:
  std::string job_;
  bool failed_ = false;
};

// Appends each job to a file (created when missing). Only a plain file of
// ours with one link is written: a hard link planted under the name would
// send the job into someone else's file.
class FilePrinter : public JobPrinter {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override { flushPending(); }
  const std::string& path() const { return path_; }
  // A file made from now on takes the mode and group of `model` (the
  // cardfile being printed), so it is no more readable than the cards.
  void setModeModel(std::string model) { model_ = std::move(model); }

 protected:
  bool deliver(const std::string& job) override;
  bool reachable() override;

 private:
  std::string path_;
  std::string model_;
};

// How long a print command may take to read its job and exit.
constexpr int kDefaultPrintTimeoutSeconds = 60;

// Runs a command for each job (fork and exec of an argument vector, never a
// shell) with the job on its standard input; its output is discarded. The
// job counts as delivered when the command has read all of it and exits
// with code 0 within the time limit; one still running then is killed
// (with anything it started) and the job counts as failed.
class CommandPrinter : public JobPrinter {
 public:
  // argv[0] is a path or a name searched in PATH.
  explicit CommandPrinter(std::vector<std::string> argv, int timeoutMilliseconds = kDefaultPrintTimeoutSeconds * 1000)
      : argv_(std::move(argv)), timeoutMs_(timeoutMilliseconds) {}
  ~CommandPrinter() override { flushPending(); }
  const std::vector<std::string>& argv() const { return argv_; }

 protected:
  bool deliver(const std::string& job) override;
  bool reachable() override;
  bool offline() override { return !reachable(); }

 private:
  std::vector<std::string> argv_;
  int timeoutMs_;
};

struct PrinterSettings {
  enum class Destination { Automatic, File, Command };
  Destination destination = Destination::Automatic;
  std::string problem;                               // why the setting was refused (the destination stays Automatic)
  std::string filePath;                              // File: absolute, or relative to the current folder
  std::vector<std::string> command;                  // Command: the argument vector
  int timeoutSeconds = kDefaultPrintTimeoutSeconds;  // for a command, `lp` included
};

// The file jobs go to when no spooler is installed: in the current folder.
constexpr std::string_view kDefaultPrintFile = "TALLYV.PRN";

// From TALLYVANE_PRINTER: unset or "auto" = Automatic; "file:PATH"; or
// "command:PROGRAM ARG ..." split into words as a shell would (blanks
// between words, 'single' and "double" quotes, backslash escapes) but with
// nothing expanded and never a shell run. An empty file or command, or an
// unclosed quote, sets `problem`. Anything else is taken as Automatic.
PrinterSettings parsePrinterSetting(std::string_view setting);
// TALLYVANE_PRINTER, and TALLYVANE_PRINT_TIMEOUT (whole seconds, 1 to 86400;
// anything else keeps the default).
PrinterSettings printerSettingsFromEnvironment();

// Automatic: the spooler `lp` when it is found in PATH, else the file
// kDefaultPrintFile in `currentFolder`. A relative file path is taken in
// `currentFolder` now, so later changes of folder do not move the output.
std::unique_ptr<Printer> makePrinter(const PrinterSettings& settings, std::string_view currentFolder);

// Full path of an executable found in PATH ("" when none). A name holding a
// '/' is taken as a path.
std::string findProgram(std::string_view name);

}  // namespace tv::platform
