// xm2wav_hostile_e2e_test.cpp -- xm2wav writing where it cannot: a full device, a file
// that hits its size limit, a read-only or missing directory, a removed current
// directory. Judged from outside, as a user sees it: the exit code, one line on standard
// error naming the output and the reason, and nothing left behind or lost.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "x11_session.h"

namespace {

using e2e::GameProcess;
using std::chrono::milliseconds;
namespace fs = std::filesystem;

// Every file below the directory with its contents.
std::map<std::string, std::string> Contents(const std::string& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    files[entry.path().string()] = ss.str();
  }
  return files;
}

struct Case {
  const char* name;
  std::string script;   // run by /bin/sh -c
  std::string output;   // as the user named it, or "standard output"
  int error;            // the errno whose text the message carries
  std::map<std::string, std::optional<std::string>> env = {};
};

TEST(Xm2wavHostile, FailsWithOneClearLineAndLosesNothing) {
  const std::string base = fs::temp_directory_path() / ("xm2wav-hostile-" + std::to_string(getpid()));
  fs::remove_all(base);
  const std::string dir = base + "/out";
  fs::create_directories(dir);
  chmod(base.c_str(), 0755);
  chmod(dir.c_str(), 0755);
  // An earlier render the failed ones must not destroy.
  { std::ofstream(dir + "/theme.wav") << "an earlier render"; }
  const std::string xm2wav = XM2WAV_BINARY, theme = THEME_XM;
  // A mode that root would ignore: see e2e::Outsider.
  e2e::Outsider outsider;
  ASSERT_EQ(outsider.problem(), "");
  const std::string outsiderRender =
      outsider.Command(XM2WAV_BINARY) + " --seconds 1 " + e2e::ShellQuote(outsider.Readable(theme));
  std::printf("read-only directory as %s\n", outsider.who().c_str());
  const std::vector<Case> cases = {
      {"full device", "exec " + xm2wav + " --seconds 3 " + theme + " - >/dev/full",
       "standard output", ENOSPC},
      // dash counts ulimit -f in 512-byte blocks: 32 KiB, a fifth of a second.
      {"file size limit reached", "trap '' XFSZ; ulimit -f 64; exec " + xm2wav + " --seconds 3 " +
                                      theme + " " + dir + "/theme.wav",
       dir + "/theme.wav", EFBIG},
      {"read-only directory", "chmod 555 " + dir + " && exec " + outsiderRender + " " + dir + "/theme.wav",
       dir + "/theme.wav", EACCES, outsider.env()},
      {"missing directory", "exec " + xm2wav + " --seconds 1 " + theme + " " + dir + "/none/theme.wav",
       dir + "/none/theme.wav", ENOENT},
      {"removed current directory",
       "mkdir " + base + "/cwd && cd " + base + "/cwd && rmdir " + base + "/cwd && exec " + xm2wav +
           " --seconds 1 " + theme + " theme.wav",
       "theme.wav", ENOENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = Contents(base);
    GameProcess run("/bin/sh", {"-c", c.script}, c.env);
    auto code = run.WaitExit(milliseconds(60000));
    chmod(dir.c_str(), 0755);
    ASSERT_TRUE(code) << "xm2wav hangs";
    const std::string err = run.Stderr();
    EXPECT_EQ(*code, 1) << err;
    EXPECT_EQ(e2e::SanitizerReport(err), "") << err;
    EXPECT_EQ(err.rfind("xm2wav: ", 0), 0u) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line:\n" << err;
    EXPECT_NE(err.find(c.output), std::string::npos) << "does not name the output:\n" << err;
    EXPECT_NE(err.find(std::strerror(c.error)), std::string::npos) << "does not say why:\n" << err;
    EXPECT_EQ(Contents(base), before) << "files left behind or lost";
    std::printf("%s: exit %d, %s", c.name, *code, err.c_str());
  }
  fs::remove_all(base);
}

}  // namespace
