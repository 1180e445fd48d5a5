// Where an output lands for every kind of target a shell or a system can give it: what must be
// there afterwards, and what must not have been touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A file that is missing or cannot be opened reads as an empty string, so a check against
// non-empty content also proves that the file is there.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Lists direct entries only, dot files included, so a stray temporary file makes a comparison
// fail. Directory order is unspecified; sorting lets callers compare with a fixed list.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// With position 0, rfind can match only at the very start, so the rest of the text is not
// searched.
bool startsWith(const std::string& text, const std::string& start) {
  return text.rfind(start, 0) == 0;
}

// The size test comes first because the unsigned subtraction would wrap around for a text shorter
// than its expected end.
bool endsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The exit status of a shell script run in `folder`, $SIM and $VIDEO naming the programs.
int shell(const fs::path& folder, const std::string& script, const fs::path& err) {
  // The script and both paths go between single quotes, so none of them may contain one. The inner
  // sh expands $SIM and $VIDEO. The redirection of standard error is opened after the cd, so a
  // relative err would land inside the folder.
  const std::string command = "cd '" + folder.string() +
                              "' && SIM='" CIS_BINARY_DIR
                              "/intercept-shield-sim' VIDEO='" CIS_BINARY_DIR
                              "/intercept-shield-video' sh -c '" +
                              script + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  // As a shell shows a process that a signal ended, where the shell ran it as itself.
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  // The -1 stands for a command that neither exited nor was ended by a signal; it equals no status
  // in the table and is not 0 either.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

constexpr int kSkipped = 77;  // a setup's status when this machine cannot make the case

// One row of the table. setup, run and cleanup are shell scripts run in the same fresh folder, in
// that order, with leaves called between run and cleanup, while any mount or folder flag is still
// in place.
struct Target {
  const char* name;
  bool needsRoot;
  const char* setup;  // exits 77 where the case cannot be made here
  const char* run;
  int status;
  const char* message;  // in what the program says, or nullptr for nothing said
  std::function<void(const fs::path& work)> leaves;
  const char* cleanup = "true";
};

class OutputTargetsTest : public ::testing::Test {
 protected:
  test_support::TempFolder folder_{"cis-targets"};
  // Members are initialised in the order they are declared, so folder_ has to stay above this
  // line.
  fs::path dir_ = folder_.path();
};

TEST_F(OutputTargetsTest, EachTargetGetsTheBytesWhereTheUserPointedAndLosesNothing) {
  // Without the video program the setup of its row becomes "exit 77", which skips that row and
  // leaves the others running.
  const bool video = fs::exists(CIS_BINARY_DIR "/intercept-shield-video");
  const Target targets[] = {
      {"/dev/stdout redirected with > in a brace group", false, "true",
       "{ echo before; $SIM --until 1 --state /dev/stdout; echo after; } > log", 0, nullptr,
       [](const fs::path& work) {
         // The echoes and the program share one open file with one offset. Truncating it or
         // writing from the start would lose "before", and an offset left behind would let "after"
         // overwrite the state.
         const std::string log = slurp(work / "log");
         EXPECT_TRUE(startsWith(log, "before\n{\n")) << log.substr(0, 40);
         EXPECT_TRUE(endsWith(log, "}\nafter\n")) << log;
         EXPECT_EQ(namesIn(work), std::vector<std::string>{"log"});
       }},
      {"/dev/stdout appended to with >>", false, "echo earlier lines > log",
       "$SIM --until 1 --state /dev/stdout >> log", 0, nullptr,
       [](const fs::path& work) {
         const std::string log = slurp(work / "log");
         EXPECT_TRUE(startsWith(log, "earlier lines\n{\n")) << log.substr(0, 40);
         EXPECT_TRUE(endsWith(log, "}\n"));
       }},
      {"/dev/fd/3 opened by the shell for appending", false, "echo kept > three",
       "$SIM --until 1 --tones /dev/fd/3 --state /proc/self/fd/3 3>>three", 0, nullptr,
       [](const fs::path& work) {
         const std::string three = slurp(work / "three");
         // Two outputs reach the same descriptor by different names: the tone table follows the
         // line already there, and the state comes last, hence the closing brace at the end.
         EXPECT_TRUE(startsWith(three, "kept\nstart_tick\t")) << three.substr(0, 40);
         EXPECT_TRUE(endsWith(three, "}\n"));
         EXPECT_EQ(namesIn(work), std::vector<std::string>{"three"});
       }},
      {"a link to /dev/stdout, into a pipe", false, "ln -s /dev/stdout out",
       "$SIM --until 1 --state out | cat > log", 0, nullptr,
       [](const fs::path& work) {
         // The link must survive as a link, not be replaced by a regular file. The pipeline's
         // status is that of cat, so the log is what shows that the state arrived.
         EXPECT_TRUE(fs::is_symlink(work / "out"));
         EXPECT_TRUE(startsWith(slurp(work / "log"), "{\n"));
         EXPECT_EQ(namesIn(work), (std::vector<std::string>{"log", "out"}));
       }},
      {"a descriptor that is not open", false, "true", "$SIM --until 1 --state /dev/fd/9", 2,
       "cannot write '/dev/fd/9': descriptor 9 is not open",
       [](const fs::path& work) { EXPECT_EQ(namesIn(work), std::vector<std::string>{}); }},
      {"a video to /dev/stdout redirected to a file", false, video ? "true" : "exit 77",
       "$VIDEO --until 1 --video /dev/stdout > clip.webm", 0, nullptr,
       [](const fs::path& work) {
         EXPECT_TRUE(startsWith(slurp(work / "clip.webm"), "\x1a\x45\xdf\xa3"));  // Matroska
         EXPECT_EQ(namesIn(work), std::vector<std::string>{"clip.webm"});
       }},
      {"another user's file in a sticky folder", true,
       "mkdir -m 1777 sticky && echo theirs > sticky/o.json && chmod 666 sticky/o.json",
       "setpriv --reuid nobody --regid nogroup --clear-groups $SIM --until 1 --state sticky/o.json",
       2, "cannot write 'sticky/o.json': it is another user's file in a sticky folder",
       [](const fs::path& work) {
         EXPECT_EQ(slurp(work / "sticky" / "o.json"), "theirs\n");
         EXPECT_EQ(namesIn(work / "sticky"), std::vector<std::string>{"o.json"});
       }},
      {"a file bind-mounted on its own", true,
       "echo old > source && echo mounted > m.json && (mount --bind source m.json || exit 77)",
       "$SIM --until 1 --state m.json", 0, nullptr,
       [](const fs::path& work) {
         // Reading the source of the mount shows that the bytes went into the mounted file itself.
         // The cleanup must unmount m.json before the next row empties the folder.
         const std::string source = slurp(work / "source");
         EXPECT_TRUE(startsWith(source, "{\n") && endsWith(source, "}\n")) << source;
         EXPECT_EQ(namesIn(work), (std::vector<std::string>{"m.json", "source"}));
       },
       "umount m.json"},
      {"an append-only folder", true,
       // Where this folder's file system has no such flag, on an ext4 image of its own.
       "mkdir ap && echo keep > ap/out.json && { chattr +a ap 2>/dev/null || {"
       " mkdir disk && truncate -s 4M disk.img && mkfs.ext4 -q disk.img && "
       "mount -o loop disk.img disk 2>/dev/null && rm -r ap && mkdir disk/ap && ln -s disk/ap ap "
       "&& echo keep > ap/out.json && chattr +a ap/; } || exit 77; }",
       "$SIM --until 1 --state ap/out.json --tones ap/new.tsv", 2,
       "cannot write 'ap/out.json': its folder is append-only",
       [](const fs::path& work) {
         // The list also proves that new.tsv was not created: one refused output keeps the other
         // from being written.
         EXPECT_EQ(slurp(work / "ap" / "out.json"), "keep\n");
         EXPECT_EQ(namesIn(work / "ap"), std::vector<std::string>{"out.json"});
       },
       "chattr -a ap/; [ -d disk ] && umount disk; true"},
      {"a file size limit (ulimit -f) met half-way, beside what a killed writer left", false,
       "echo old > a.wav && echo killed > s.json.intercept-shield-unfinished-4242-AbC123",
       // The shell says how its child ended, as it does at a terminal.
       "ulimit -f 64; $SIM --until 10 --audio a.wav --state s.json; exit $?", 128 + SIGXFSZ,
       "File size limit exceeded",
       [](const fs::path& work) {
         // The old audio stays whole, no s.json appears, and the unfinished file planted by the
         // setup is gone as well.
         EXPECT_EQ(slurp(work / "a.wav"), "old\n");
         EXPECT_EQ(namesIn(work), std::vector<std::string>{"a.wav"});
       }},
      {"a dangling link and its target as two outputs", false, "ln -s real.json dangling",
       "$SIM --until 1 --state dangling --tones real.json", 2,
       "cannot write 'dangling': '--tones' writes it",
       [](const fs::path& work) {
         // is_symlink does not follow the link, so it holds for a dangling one; the list then
         // shows that real.json was never created.
         EXPECT_TRUE(fs::is_symlink(work / "dangling"));
         EXPECT_EQ(namesIn(work), std::vector<std::string>{"dangling"});
       }},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.name);
    const fs::path work = dir_ / "work";
    // Each row starts from an empty folder. The error files lie beside it in dir_, so that
    // namesIn(work) does not list them.
    fs::remove_all(work);
    fs::create_directories(work);
    // Moves on to the next row instead of skipping the test, so rows that need no root still run.
    if (target.needsRoot && ::geteuid() != 0) {
      std::cerr << "not root: not tested: " << target.name << "\n";
      continue;
    }
    const int made = shell(work, target.setup, dir_ / "setup-err");
    if (made == kSkipped) {
      std::cerr << "cannot be made here: not tested: " << target.name << "\n";
      continue;
    }
    // Any other failure of a setup ends the whole test here, later rows included.
    ASSERT_EQ(made, 0) << slurp(dir_ / "setup-err");
    const int status = shell(work, target.run, dir_ / "err");
    const std::string err = slurp(dir_ / "err");
    EXPECT_EQ(status, target.status) << err;
    // A row without a message demands complete silence on standard error, not just the right
    // status.
    if (target.message == nullptr) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(target.message), std::string::npos) << err;
    }
    // The checks in leaves are EXPECTs, so a mismatch does not keep the cleanup below from
    // running.
    target.leaves(work);
    shell(work, target.cleanup, dir_ / "cleanup-err");
  }
}

}  // namespace
