/*
 * Checks the printers a job can go to (a file, a command, memory) and the settings that choose
 * between them. A job is sent byte by byte with send() and delivered by endJob(); a failed
 * delivery stays in the status, and initialise() is the way to try again. The file tests work in a
 * temporary folder of their own, while PATH, the umask and the current folder belong to the whole
 * process and are put back after use.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/printer.h"

namespace {

namespace fs = std::filesystem;
using namespace tv::platform;
namespace ps = tv::platform::printer_status;

// A new folder for one test, removed with all it holds. Declared before a printer that writes into
// it, it goes after that printer, whose destructor may still deliver a job there.
class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (fs::temp_directory_path() / "tv-printer-XXXXXX").string();
    // mkdtemp writes the final name over the XXXXXX in place, so it needs the string's own
    // writable buffer.
    root_ = mkdtemp(tmpl.data());
  }
  ~TempFolder() {
    // With an error code remove_all reports a failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  std::string path(const std::string& rel) const { return root_ + "/" + rel; }
  const std::string& root() const { return root_; }

 private:
  std::string root_;
};

// Binary, so that \r\n and \f are compared byte for byte. A file that cannot be opened reads as an
// empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A failed ASSERT leaves only this helper: the rest of the text is not sent, but the calling test
// goes on.
void sendAll(Printer& p, std::string_view text) {
  for (char c : text) ASSERT_FALSE(ps::isError(p.send(uint8_t(c))));
}

// PATH set for the life of the object.
class PathOverride {
 public:
  explicit PathOverride(const std::string& path) {
    // Copied before setenv runs, as the pointer from getenv may not outlive the change.
    if (const char* old = std::getenv("PATH")) old_ = old;
    setenv("PATH", path.c_str(), 1);
  }
  ~PathOverride() { setenv("PATH", old_.c_str(), 1); }

 private:
  std::string old_;
};

TEST(FilePrinter, AppendsEachJobAndRetriesAFailedOneOnInitialise) {
  TempFolder dir;
  FilePrinter printer(dir.path("out/print.txt"));  // its folder does not exist yet
  EXPECT_EQ(printer.status(), ps::kReady);
  sendAll(printer, "card one\r\n");
  EXPECT_FALSE(printer.endJob());
  EXPECT_TRUE(ps::isError(printer.status()));
  EXPECT_TRUE(ps::isError(printer.send('x')));  // refused while in error
  // The kept job is tried again here and fails again, as the folder is still missing.
  EXPECT_TRUE(ps::isError(printer.initialise()));
  fs::create_directory(dir.path("out"));
  // The retry now succeeds, so "card one" is in the file before the second job starts.
  EXPECT_EQ(printer.initialise(), ps::kReady);
  sendAll(printer, "\fcard two\r\n");
  EXPECT_TRUE(printer.endJob());
  // The second job is added behind the first, and the refused 'x' is in neither.
  EXPECT_EQ(readFile(dir.path("out/print.txt")), "card one\r\n\fcard two\r\n");
}

TEST(FilePrinter, PendingJobIsDeliveredWhenThePrinterGoes) {
  TempFolder dir;
  {
    FilePrinter printer(dir.path("p.txt"));
    sendAll(printer, "left over");
  }
  // Nothing called endJob(): the destructor delivered the job.
  EXPECT_EQ(readFile(dir.path("p.txt")), "left over");
}

TEST(FilePrinter, RefusesToWriteIntoSomethingThatIsNotAFile) {
  TempFolder dir;
  ASSERT_EQ(mkfifo(dir.path("fifo").c_str(), 0600), 0);
  FilePrinter printer(dir.path("fifo"));
  sendAll(printer, "x");
  EXPECT_FALSE(printer.endJob());  // no reader: would block; refused instead
}

TEST(FilePrinter, NeverWritesThroughALinkPlantedUnderItsName) {
  TempFolder dir;
  { std::ofstream(dir.path("victim")) << "precious"; }
  fs::create_symlink(dir.path("victim"), dir.path("TALLYV.PRN"));
  FilePrinter printer(dir.path("TALLYV.PRN"));
  sendAll(printer, "job");
  EXPECT_FALSE(printer.endJob());
  EXPECT_EQ(readFile(dir.path("victim")), "precious");
}

TEST(FilePrinter, RefusesAFileWithMoreThanOneLinkAndANewOneTakesTheCardfilesMode) {
  TempFolder dir;
  { std::ofstream(dir.path("victim")) << "precious"; }
  // A hard link looks like an ordinary file, so only its link count tells that writing here would
  // change victim too.
  ASSERT_EQ(link(dir.path("victim").c_str(), dir.path("TALLYV.PRN").c_str()), 0);
  {
    FilePrinter printer(dir.path("TALLYV.PRN"));
    sendAll(printer, "job");
    EXPECT_FALSE(printer.endJob());
    // A pending job is delivered when the printer goes, so the refused one is dropped first.
    printer.discardJob();
  }
  EXPECT_EQ(readFile(dir.path("victim")), "precious");

  // Under this mask a new file would normally get 0644, so the 0600 found below can only come from
  // the model file.
  const mode_t oldMask = umask(022);
  { std::ofstream(dir.path("CARDS.TYF")) << "cards"; }
  ASSERT_EQ(chmod(dir.path("CARDS.TYF").c_str(), 0600), 0);
  FilePrinter printer(dir.path("NEW.PRN"));
  printer.setModeModel(dir.path("CARDS.TYF"));
  sendAll(printer, "job");
  EXPECT_TRUE(printer.endJob());
  umask(oldMask);
  struct stat st {};
  ASSERT_EQ(stat(dir.path("NEW.PRN").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(readFile(dir.path("NEW.PRN")), "job");
}

TEST(CommandPrinter, RunsTheArgumentVectorWithoutAShell) {
  TempFolder dir;
  // Shell syntax in an argument stays one literal argument.
  std::string target = dir.path("out $(touch injected); x.txt");
  // tee writes its input to the file its argument names, so a file with exactly this name shows
  // that the argument arrived whole.
  CommandPrinter printer({"tee", target});
  sendAll(printer, "hello\r\n");
  ASSERT_TRUE(printer.endJob());
  EXPECT_EQ(readFile(target), "hello\r\n");
  // A shell would have run the touch and left this file in the folder it ran in; both likely
  // places are looked at.
  EXPECT_FALSE(fs::exists(dir.path("injected")));
  EXPECT_FALSE(fs::exists("injected"));
}

TEST(CommandPrinter, FailingOrMissingCommandReportsAnIoError) {
  const struct Case {
    std::vector<std::string> argv;
    int jobBytes;
  } cases[] = {
      // A big job: a command that quits without reading must not kill us.
      {{"false"}, 300000},
      {{"true"}, 300000},
      {{"/nonexistent/lp"}, 300000},
      // A job that fits the channel's buffer, taken in part (or not at all)
      // by a command that then exits with 0: not printed either.
      {{"head", "-c", "2000"}, 5000},
      {{"true"}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv[0] + " " + std::to_string(c.jobBytes));
    CommandPrinter printer(c.argv);
    // The answers of send() are left aside: the failure has to show in endJob() and the status at
    // the latest.
    for (int i = 0; i < c.jobBytes; ++i) printer.send('x');
    EXPECT_FALSE(printer.endJob());
    EXPECT_EQ(printer.status(), ps::kNotBusy | ps::kIoError);
    EXPECT_TRUE(ps::isError(printer.initialise()));
  }
}

TEST(CommandPrinter, ACommandPastItsTimeIsKilledAndTheJobFails) {
  // One that never ends, and one that never reads a job too big for the
  // socket's buffer: both are given up at the limit, not waited for.
  for (size_t jobBytes : {size_t(10), size_t(1) << 20}) {
    SCOPED_TRACE(jobBytes);
    CommandPrinter printer({"sleep", "30"}, 300);
    for (size_t i = 0; i < jobBytes; ++i) printer.send('x');
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(printer.endJob());
    // sleep alone would take 30 seconds, so waiting for its own end fails here, while 20 leaves
    // ample room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_TRUE(ps::isError(printer.status()));
  }
  setenv("TALLYVANE_PRINT_TIMEOUT", "5", 1);
  EXPECT_EQ(printerSettingsFromEnvironment().timeoutSeconds, 5);
  // Zero is not taken as a limit: the default applies.
  setenv("TALLYVANE_PRINT_TIMEOUT", "0", 1);
  EXPECT_EQ(printerSettingsFromEnvironment().timeoutSeconds, kDefaultPrintTimeoutSeconds);
  unsetenv("TALLYVANE_PRINT_TIMEOUT");
}

// A backslash or quotes keep a blank inside a word, quoted pieces that touch join up ('it''s'
// gives its), and "" is a word of its own, though empty. $HOME stays as written.
TEST(PrinterSettings, ParsesTheSetting) {
  struct Case {
    const char* setting;
    PrinterSettings::Destination destination;
    std::string file;
    std::vector<std::string> command;
    // Whether the parser must name a problem. A destination left empty or a quote left open is
    // refused with one; an unknown word such as "printer" falls back to Automatic without one.
    bool refused = false;
  } cases[] = {
      {"", PrinterSettings::Destination::Automatic, "", {}},
      {"auto", PrinterSettings::Destination::Automatic, "", {}},
      {"file:out/print.txt", PrinterSettings::Destination::File, "out/print.txt", {}},
      {"file:", PrinterSettings::Destination::Automatic, "", {}, true},
      {"command:lp  -d office", PrinterSettings::Destination::Command, "", {"lp", "-d", "office"}},
      {"command:", PrinterSettings::Destination::Automatic, "", {}, true},
      {"command:  ", PrinterSettings::Destination::Automatic, "", {}, true},
      // Words as a shell splits them, nothing expanded.
      {"command:lp -t 'My cards' -d \"front desk\"",
       PrinterSettings::Destination::Command,
       "",
       {"lp", "-t", "My cards", "-d", "front desk"}},
      {"command:a\\ b \"x\\\"y\" 'it''s' $HOME \"\"",
       PrinterSettings::Destination::Command,
       "",
       {"a b", "x\"y", "its", "$HOME", ""}},
      {"command:lp 'open", PrinterSettings::Destination::Automatic, "", {}, true},
      {"command:lp \"open", PrinterSettings::Destination::Automatic, "", {}, true},
      {"command:lp \\", PrinterSettings::Destination::Automatic, "", {}, true},
      {"printer", PrinterSettings::Destination::Automatic, "", {}},
  };
  for (const Case& c : cases) {
    PrinterSettings s = parsePrinterSetting(c.setting);
    EXPECT_EQ(s.destination, c.destination) << c.setting;
    EXPECT_EQ(s.filePath, c.file) << c.setting;
    EXPECT_EQ(s.command, c.command) << c.setting;
    EXPECT_EQ(!s.problem.empty(), c.refused) << c.setting;
  }
}

TEST(PrinterSettings, AutomaticUsesTheSpoolerWhenInstalledElseAFileInTheCurrentFolder) {
  TempFolder bin;
  {
    // PATH holds only the empty folder, a relative entry and an empty one, so an lp installed on
    // the machine is not found and the choice falls to the file.
    PathOverride path(bin.root() + ":relative-dir:");
    auto printer = makePrinter({}, "/work/somewhere");
    auto* file = dynamic_cast<FilePrinter*>(printer.get());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->path(), "/work/somewhere/TALLYV.PRN");
  }
  std::string lp = bin.path("lp");
  // The unnamed stream closes at the end of this statement, so the script is complete before it is
  // looked for.
  std::ofstream(lp) << "#!/bin/sh\ncat > /dev/null\n";
  chmod(lp.c_str(), 0755);
  {
    PathOverride path(bin.root());
    auto printer = makePrinter({}, "/work/somewhere");
    auto* command = dynamic_cast<CommandPrinter*>(printer.get());
    ASSERT_NE(command, nullptr);
    // The command holds the full path that was found, not the bare name.
    EXPECT_EQ(command->argv(), std::vector<std::string>{lp});
  }
  PrinterSettings file;
  file.destination = PrinterSettings::Destination::File;
  file.filePath = "../out.txt";
  auto printer = makePrinter(file, "/work/somewhere");
  // A relative file name is joined to the given folder and its ".." resolved: /work/somewhere and
  // ../out.txt give /work/out.txt.
  EXPECT_EQ(dynamic_cast<FilePrinter*>(printer.get())->path(), "/work/out.txt");
}

TEST(PrinterSettings, FindProgramIgnoresRelativePathEntries) {
  TempFolder dir;
  std::string tool = dir.path("tvtool");
  std::ofstream(tool) << "#!/bin/sh\n";
  chmod(tool.c_str(), 0755);
  std::string cwd = fs::current_path();
  // The tool now lies in the current folder, which both "." and the empty entry after the colon
  // stand for, so a search that used either would find it.
  fs::current_path(dir.root());
  {
    PathOverride path(".:");
    EXPECT_EQ(findProgram("tvtool"), "");
  }
  // Put back before the TempFolder removes the folder the process would otherwise still stand in.
  fs::current_path(cwd);
  // A name given as an absolute path is checked where it points, without a search of PATH.
  EXPECT_EQ(findProgram(tool), tool);
  EXPECT_EQ(findProgram(dir.path("missing")), "");
}

TEST(MemoryPrinter, StatusBitsAreSetByTheTest) {
  MemoryPrinter p;
  p.setBusyPolls(2);
  // Two polls answer busy, one for each counted by setBusyPolls(2), and the third is ready.
  EXPECT_EQ(p.status() & ps::kNotBusy, 0);
  EXPECT_EQ(p.status() & ps::kNotBusy, 0);
  EXPECT_EQ(p.status(), ps::kReady);
  p.failSendAfter(2);
  EXPECT_FALSE(ps::isError(p.send('a')));
  EXPECT_TRUE(ps::isError(p.send('b')));
  // The second send fails and so does each one after it, which is why only "a" counts as printed.
  EXPECT_TRUE(ps::isError(p.send('c')));
  EXPECT_EQ(p.printed(), "a");
  p.setStatusAfterInitialise(ps::kReady | ps::kOutOfPaper);
  EXPECT_EQ(p.initialise(), ps::kReady | ps::kOutOfPaper);
}

}  // namespace
