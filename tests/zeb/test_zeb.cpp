// zeb as a developer runs it at a terminal: the built binary is started as
// a child process with a fresh module folder, its exit status, stdout and
// stderr are checked, JSON output is parsed. The terminal works run against
// catsim, linked as <module folder>/ports/COM1.
//
// This file is UTF-8 and compiled without the module's CP949 execution
// character set: its Korean literals are what a UTF-8 terminal shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <iconv.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestSupport.h"
#include "ZEB_Module.h"

// Starts the built programs as child processes, lets each run to its end or to a wanted text, and
// compares exit status, stdout and stderr with literals. CChild owns one process and its two
// pipes; RunZeb wraps it for the common case of one complete run, and CJsonReader turns --json
// output into an SJson tree the tests index into. Separate zeb runs of one test share nothing but
// the module folder, so settings, logs and serial numbers pass from one run to the next through
// its files. The terminal tests need the simulator to be up and its link in place before zeb
// starts, which the fixture's SetUp sees to.
extern char** environ;

namespace {

// Each WaitFor() and each Finish() starts a new span of this length, so a test with several waits
// can take longer than 30 s in all before it fails.
constexpr int kPatienceMs = 30000; // only catches hangs

using zebtest::MonotonicNowMs;
using zebtest::RemainingMs;

// Converts through iconv, which moves both pointers forward and counts both sizes down. The buffer
// has twice the input's size; what is left in nOut at the end is cut off. "가" has 3 bytes in
// UTF-8, so the buffer has 6; 2 are written, nOut ends at 4 and the result has 2 bytes.
std::string ToCp949(const std::string& szUtf8) {
  iconv_t cd = iconv_open("CP949", "UTF-8");
  std::string out(szUtf8.size() * 2, '\0');
  // iconv() wants a non-const input pointer but does not write to the input bytes.
  char* in = const_cast<char*>(szUtf8.data());
  char* to = out.data();
  size_t nIn = szUtf8.size(), nOut = out.size();
  const size_t rc = iconv(cd, &in, &nIn, &to, &nOut);
  // Closed before the result is looked at, so the descriptor is released on the throwing path too.
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) throw std::runtime_error("not convertible: " + szUtf8);
  out.resize(out.size() - nOut);
  return out;
}

// ---- a child process with its stdout and stderr read through pipes --------

class CChild {
public:
  // args[0] must be the path of the program, as posix_spawn() does not search PATH. The entries of
  // env replace or extend the inherited environment; stdin is inherited as it is.
  CChild(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child carries the actions out in the order they were added: first the write ends become
    // descriptors 1 and 2, then the four pipe descriptors are closed. Closing them first would
    // leave dup2 nothing to copy.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]})
      posix_spawn_file_actions_addclose(&actions, fd);
    // The texts must stay alive and unchanged until the spawn is done, because envp only points
    // into them.
    std::vector<std::string> envText = Environment(env);
    std::vector<char*> argv = Pointers(args), envp = Pointers(envText);
    const int iSpawn = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to give up its own copies of the write ends. As long as one is open the pipes
    // do not report their end, and Finish() would wait out its whole patience and give -1.
    close(outPipe[1]);
    close(errPipe[1]);
    m_fds[0] = outPipe[0];
    m_fds[1] = errPipe[0];
    if (iSpawn != 0) throw std::runtime_error("cannot start " + args[0]);
  }

  ~CChild() {
    // Positive only while Finish() has not collected the child, for instance when a failed ASSERT
    // left the test early. The child is killed and then waited for, so that no zombie remains.
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    for (int fd : m_fds)
      if (fd >= 0) close(fd);
  }

  // A copy would own the same process and descriptors, and both destructors would kill and close
  // them.
  CChild(const CChild&) = delete;
  CChild& operator=(const CChild&) = delete;

  // To be used before Finish() has collected the child. Afterwards it gives -1, which kill() takes
  // as every process the caller may signal.
  pid_t Pid() const { return m_pid; }
  // What was read so far is not looked at again by WaitFor.
  void Forget() { m_texts[0].clear(), m_texts[1].clear(); }
  // Grows with each wait on either stream: WaitFor(1, ...) also collects whatever arrives on
  // stdout meanwhile.
  const std::string& Out() const { return m_texts[0]; }
  const std::string& Err() const { return m_texts[1]; }

  // Reads until stdout (0) or stderr (1) holds the text; false when the
  // stream ended or the patience ran out first.
  bool WaitFor(int iStream, const std::string& szText) {
    const long long llDeadline = MonotonicNowMs() + kPatienceMs;
    // The whole collected text is searched again after each read, so a text split over two reads
    // is found, and one that was read earlier succeeds without any further read.
    while (m_texts[iStream].find(szText) == std::string::npos)
      if (!ReadSome(llDeadline)) return false;
    return true;
  }

  // Reads both streams to their end and gives the exit status (128 + the
  // signal when a signal ended it, -1 when it did not end in time).
  int Finish() {
    // One deadline covers the reading of both streams together; a child that keeps writing does
    // not extend it.
    const long long llDeadline = MonotonicNowMs() + kPatienceMs;
    while (ReadSome(llDeadline)) {
    }
    // A stream that is still open means ReadSome() gave up. m_pid stays set, so the destructor
    // kills the child later.
    if (m_fds[0] >= 0 || m_fds[1] >= 0) return -1;
    int iStatus = 0;
    waitpid(m_pid, &iStatus, 0);
    // Tells the destructor that there is no process left to kill; the system may give the old
    // number to another one.
    m_pid = -1;
    // A child killed by SIGTERM (15) gives 128 + 15 = 143, the number a shell would show. A
    // program that itself exits with 143 looks the same here.
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
  }

private:
  // Copies the inherited entries except those that are overridden, then adds the overrides. With
  // {"LC_ALL", "C.UTF-8"} an inherited "LC_ALL=C" is left out and "LC_ALL=C.UTF-8" is put at the
  // end. A name that stood there twice would leave it to the program which one counts.
  static std::vector<std::string> Environment(const std::map<std::string, std::string>& overrides) {
    std::vector<std::string> env;
    for (char** p = environ; *p != nullptr; ++p) {
      const std::string szEntry = *p;
      // Compares the part before the first '='; an entry without '=' is compared whole, as find()
      // then gives npos.
      if (overrides.count(szEntry.substr(0, szEntry.find('='))) == 0) env.push_back(szEntry);
    }
    for (const auto& [szName, szValue] : overrides) env.push_back(szName + "=" + szValue);
    return env;
  }

  // Builds the null-terminated pointer array that argv and envp have to be. The pointers lead into
  // the given strings and hold only while these are neither changed nor destroyed.
  static std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& szText : texts) pointers.push_back(szText.data());
    pointers.push_back(nullptr);
    return pointers;
  }
  // posix_spawn() takes pointers to non-const characters but does not change the texts, so the
  // const of args may be cast away.
  static std::vector<char*> Pointers(const std::vector<std::string>& texts) {
    return Pointers(const_cast<std::vector<std::string>&>(texts));
  }

  // One wait for either stream; false once both ended or time ran out.
  bool ReadSome(long long llDeadline) {
    // A stream that has ended is kept as -1, and poll() ignores negative descriptors, leaving
    // their revents at 0. Waiting on both at once also keeps the child from blocking on a full
    // stderr pipe while the test waits for stdout.
    pollfd fds[2] = {{m_fds[0], POLLIN, 0}, {m_fds[1], POLLIN, 0}};
    if (m_fds[0] < 0 && m_fds[1] < 0) return false;
    const int iWait = RemainingMs(llDeadline);
    const int r = poll(fds, 2, iWait);
    // A signal interrupted the wait, which says nothing about the streams. The caller comes back
    // with the same deadline, so the total time does not grow.
    if (r < 0 && errno == EINTR) return true;
    // 0 is the deadline reached, a negative value is a failure of poll(); the callers treat both
    // as giving up.
    if (r <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      // Any event leads to a read, not only POLLIN: a hang-up is reported as POLLHUP, and the read
      // then gives the remaining bytes or the end.
      if (fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(m_fds[i], buffer, sizeof buffer);
      if (n > 0) {
        m_texts[i].append(buffer, static_cast<size_t>(n));
      } else {
        // End of the stream, or a read error, which counts as the end too. With -1 the slot drops
        // out of later polls and the destructor does not close it again.
        close(m_fds[i]);
        m_fds[i] = -1;
      }
    }
    return true;
  }

  pid_t m_pid = -1;
  // Index 0 is stdout and 1 is stderr, as in m_texts and in the iStream of WaitFor(); -1 marks a
  // stream that has ended.
  int m_fds[2] = {-1, -1};
  std::string m_texts[2];
};

// A completed run; iStatus is coded as Finish() gives it, so -1 means zeb did not end in time.
struct SRun {
  int iStatus;
  std::string szOut;
  std::string szErr;
};

// Runs zeb to its end; args leaves out the program path, which is put in front here. Both texts
// are copied before the child object goes away. Tests that must act while zeb runs use CChild
// directly.
SRun RunZeb(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {}) {
  std::vector<std::string> argv = {ZEB_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  CChild child(argv, env);
  const int iStatus = child.Finish();
  return {iStatus, child.Out(), child.Err()};
}

// ---- a small strict JSON reader --------------------------------------------

struct SJson {
  // Says which of the other fields carries the value; the rest keep their defaults.
  enum class Kind { Null, Bool, Number, Text, Array, Object } kind = Kind::Null;
  // Also holds a Bool, as 1 for true and 0 for false, so tests of booleans check kind as well.
  double dNumber = 0;
  std::string szText; // UTF-8
  std::vector<SJson> items;
  // Kept in the order of the document, not sorted, so that a test can ask which member comes
  // first. If a name is there twice, the lookups find the first.
  std::vector<std::pair<std::string, SJson>> members;

  // Throws when there is no such member, which includes asking a value that is not an object. In a
  // test that shows up as a failure naming the missing key.
  const SJson& operator[](const std::string& szKey) const {
    for (const auto& [szName, value] : members)
      if (szName == szKey) return value;
    throw std::runtime_error("no member " + szKey);
  }
  // at() throws when the array is too short or the value is no array.
  const SJson& operator[](size_t i) const { return items.at(i); }
  // For members that may rightly be absent, where operator[] would throw.
  bool Has(const std::string& szKey) const {
    for (const auto& member : members)
      if (member.first == szKey) return true;
    return false;
  }
};

class CJsonReader {
public:
  // Accepts exactly one value with blanks around it. For "{} x" Value() ends after the brace,
  // Blanks() moves to the x at position 3, and as the text has 4 bytes the reader fails there.
  static SJson Parse(const std::string& szText) {
    CJsonReader reader(szText);
    SJson value = reader.Value();
    reader.Blanks();
    if (reader.m_pos != szText.size()) reader.Fail("text after the value");
    return value;
  }

private:
  explicit CJsonReader(const std::string& szText) : m_text(szText) {}

  // The position is a byte offset into the text, not a count of characters.
  [[noreturn]] void Fail(const std::string& szWhat) const {
    throw std::runtime_error("JSON: " + szWhat + " at " + std::to_string(m_pos));
  }
  void Blanks() {
    while (m_pos < m_text.size() && std::string(" \t\r\n").find(m_text[m_pos]) != std::string::npos) ++m_pos;
  }
  // Skips blanks and gives the next character without consuming it. It fails at the end of the
  // text, so the callers need no length check of their own before looking.
  char Peek() {
    Blanks();
    if (m_pos >= m_text.size()) Fail("unexpected end");
    return m_text[m_pos];
  }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected ") + c);
    ++m_pos;
  }
  // Consumes the word only when all of it is there and leaves m_pos alone otherwise, so the words
  // can be tried one after another. It does not look at what follows: in "nullx" the x stays for
  // the caller, who fails on it.
  bool Word(const char* szWord) {
    if (m_text.compare(m_pos, std::strlen(szWord), szWord) != 0) return false;
    m_pos += std::strlen(szWord);
    return true;
  }

  // Picks the kind by the first character that is not blank. Arrays and objects call back into
  // this method for their contents, so nesting goes as deep as the call stack allows.
  SJson Value() {
    SJson value;
    const char c = Peek();
    if (c == '{') return Object();
    if (c == '[') return Array();
    if (c == '"') {
      value.kind = SJson::Kind::Text;
      value.szText = Text();
    } else if (Word("true") || Word("false")) {
      value.kind = SJson::Kind::Bool;
      // Word() has already moved past the word, so the letters before m_pos tell which it was:
      // "true" ends in "ue" and gives 1, "false" ends in "se" and gives 0.
      value.dNumber = m_text[m_pos - 1] == 'e' && m_text[m_pos - 2] == 'u';
    } else if (Word("null")) {
      value.kind = SJson::Kind::Null;
    } else {
      // Whatever starts none of the other kinds is tried as a number, so unknown words end in its
      // "bad value".
      value.kind = SJson::Kind::Number;
      value.dNumber = Number();
    }
    return value;
  }

  double Number() {
    const size_t start = m_pos;
    if (m_pos < m_text.size() && m_text[m_pos] == '-') ++m_pos;
    const size_t digits = m_pos;
    while (m_pos < m_text.size() && std::string("0123456789.eE+-").find(m_text[m_pos]) != std::string::npos)
      ++m_pos;
    // The first character after an optional minus must be a digit. That refuses "-", ".5" and
    // "+1", and also a text such as "abc", from which the loop above collected nothing.
    if (m_pos == digits || !std::isdigit(static_cast<unsigned char>(m_text[digits]))) Fail("bad value");
    return std::stod(m_text.substr(start, m_pos - start));
  }

  // Handles code points up to FFFF, the most that four hexadecimal digits can give, in one to
  // three bytes. AC00 (가) takes the last branch: E0|0A = EA, 80|30 = B0, 80|00 = 80.
  static void AppendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::string Text() {
    Expect('"');
    std::string out;
    // From here bytes are taken directly and not through Peek(), which would swallow blanks that
    // belong to the text.
    while (true) {
      if (m_pos >= m_text.size()) Fail("open text");
      const unsigned char c = static_cast<unsigned char>(m_text[m_pos++]);
      if (c == '"') return out;
      // JSON wants control characters escaped. The module's texts contain line ends, so output
      // that passed them on unescaped is caught here.
      if (c < 0x20) Fail("raw control character in text");
      if (c != '\\') {
        // Bytes from 0x80 up are copied unchanged, so UTF-8 in the document arrives as UTF-8 in
        // szText.
        out += static_cast<char>(c);
        continue;
      }
      if (m_pos >= m_text.size()) Fail("open escape");
      const char e = m_text[m_pos++];
      // Two strings in step: the letter at place k of the first stands for the character at place
      // k of the second. For "\n" the n is at place 5, where the second string has the line feed.
      const std::string szSimple = "\"\\/bfnrt", szMeaning = "\"\\/\b\f\n\r\t";
      if (const size_t k = szSimple.find(e); k != std::string::npos) {
        out += szMeaning[k];
      } else if (e == 'u' && m_pos + 4 <= m_text.size()) {
        // The condition above made sure that four characters are left; they are read as one
        // hexadecimal number.
        AppendUtf8(out, static_cast<unsigned>(std::stoul(m_text.substr(m_pos, 4), nullptr, 16)));
        m_pos += 4;
      } else {
        Fail("bad escape");
      }
    }
  }

  SJson Array() {
    SJson value;
    value.kind = SJson::Kind::Array;
    Expect('[');
    // The empty array is handled apart because the loop below reads a value before it looks for a
    // comma.
    if (Peek() == ']') return ++m_pos, value;
    // After each value a comma is stepped over and the loop goes on; ++m_pos is not zero, so it
    // does not end the condition. In "[1,]" the bracket after the comma is taken for a value and
    // fails as "bad value".
    do value.items.push_back(Value());
    while (Peek() == ',' && ++m_pos);
    Expect(']');
    return value;
  }

  SJson Object() {
    SJson value;
    value.kind = SJson::Kind::Object;
    Expect('{');
    // As with arrays, the loop below needs at least one member.
    if (Peek() == '}') return ++m_pos, value;
    do {
      Peek();
      std::string szKey = Text();
      Expect(':');
      // std::move() is only a cast here; the key is moved when the pair is built, after Value()
      // has returned. A failure inside Value() therefore adds no half member.
      value.members.emplace_back(std::move(szKey), Value());
    } while (Peek() == ',' && ++m_pos);
    Expect('}');
    return value;
  }

  // Refers to the caller's text, which has to outlive the reader; Parse() keeps both within one
  // call.
  const std::string& m_text;
  size_t m_pos = 0;
};

// ---- the tests -------------------------------------------------------------

// Each test has a module folder of its own (ZEB_MODULE_HOME, inherited by zeb).
class ZebTest : public zebtest::ModuleFolderTest {};

// The letters A and B are bytes 41 and 42, hence "4142" with length 4. The spaces in the expected
// lines are part of the check: values stand in a fixed column.
TEST_F(ZebTest, RunGivesEveryOutputOfAWorkAndExitsZero) {
  const SRun run = RunZeb({"run", "PaymentTerminal/Util/HexToAscii", "Hex=AB"});
  ASSERT_EQ(run.iStatus, 0) << run.szErr;
  EXPECT_NE(run.szOut.find("Result                             0\n"), std::string::npos) << run.szOut;
  EXPECT_NE(run.szOut.find("Ascii                              4142\n"), std::string::npos) << run.szOut;
  EXPECT_NE(run.szOut.find("AsciiLen                           4\n"), std::string::npos) << run.szOut;
  // The work ran on the one instance zeb made: it took serial number 1.
  EXPECT_NE(run.szOut.find("Transaction Serial Number          1\n"), std::string::npos) << run.szOut;
  // Framing bytes are for --json only.
  EXPECT_EQ(run.szOut.find("FS1"), std::string::npos) << run.szOut;

  const SRun json = RunZeb({"run", "--json", "PaymentTerminal/Util/HexToAscii", "Hex=AB"});
  ASSERT_EQ(json.iStatus, 0) << json.szErr;
  const SJson answer = CJsonReader::Parse(json.szOut);
  EXPECT_EQ(answer["result"].dNumber, 0);
  EXPECT_EQ(answer["outputs"]["Ascii"].szText, "4142");
  EXPECT_EQ(answer["outputs"]["AsciiLen"].szText, "4");
  EXPECT_EQ(answer["outputs"]["FS1"].szText, "1C");
  // The second zeb process in the same module folder goes on counting where the first stopped.
  EXPECT_EQ(answer["outputs"]["Transaction Serial Number"].szText, "2");
  // The error text is an output of failed works; a successful one must not carry it.
  EXPECT_FALSE(answer["outputs"].Has("ErrorInfo"));
}

TEST_F(ZebTest, InputValuesGoToTheModuleAsCp949) {
  // "가" is B0 A1 in CP949: the bytes the module turns into hexadecimal text.
  const SRun run =
      RunZeb({"run", "--json", "PaymentTerminal/Util/HexToAscii", "Hex=가"}, {{"LC_ALL", "C.UTF-8"}});
  ASSERT_EQ(run.iStatus, 0) << run.szErr;
  const SJson answer = CJsonReader::Parse(run.szOut);
  // Passing the terminal's UTF-8 bytes on unconverted would give "EAB080" and a length of 6
  // instead.
  EXPECT_EQ(answer["outputs"]["Ascii"].szText, "B0A1");
  EXPECT_EQ(answer["outputs"]["AsciiLen"].szText, "4");
}

TEST_F(ZebTest, GuideShowsTheFieldTableOfAWork) {
  const SRun run = RunZeb({"guide", "PaymentTerminal", "Util/CashBoxOpen"}, {{"LC_ALL", "C.UTF-8"}});
  ASSERT_EQ(run.iStatus, 0) << run.szErr;
  // rfind() with start position 0 can match only at the very beginning, so this asks whether the
  // output starts with the text. The other tests use the same form.
  EXPECT_EQ(run.szOut.rfind("Util/CashBoxOpen  금전함 열기\n", 0), 0u) << run.szOut;
  // index, key, length, running total, type, default
  for (const char* szRow : {"20001  STX                                     1      1  HEX 고정",
                            "20002  Work Type                               2      3  Char 좌정렬 채움 Space",
                            "40001  ETX                                     1      4  HEX 고정",
                            "40002  LRC                                     1      5  HEX 길이 고정"})
    EXPECT_NE(run.szOut.find(szRow), std::string::npos) << szRow << "\n" << run.szOut;
  // The default value and the description come on lines of their own, apart from the table rows
  // checked above.
  EXPECT_NE(run.szOut.find("'MO' 고정"), std::string::npos);
  EXPECT_NE(run.szOut.find("       [업무구분]\n"), std::string::npos);
  EXPECT_NE(run.szOut.find("request: 4 fields\n"), std::string::npos);
  EXPECT_NE(run.szOut.find("response: 0 fields\n"), std::string::npos);

  // Run without LC_ALL on purpose of the format: JSON output does not depend on the terminal's
  // character set.
  const SRun json = RunZeb({"guide", "--json", "PaymentTerminal", "Util/CashBoxOpen"});
  ASSERT_EQ(json.iStatus, 0) << json.szErr;
  const SJson layout = CJsonReader::Parse(json.szOut);
  EXPECT_EQ(layout["name"].szText, "Util/CashBoxOpen");
  EXPECT_EQ(layout["title"].szText, "금전함 열기");
  const SJson& request = layout["request"];
  ASSERT_EQ(request.items.size(), 4u);
  const struct {
    const char* szName;
    int iIndex;
    int iTotal;
  } kExpected[] = {{"STX", 20001, 1}, {"Work Type", 20002, 3}, {"ETX", 40001, 4}, {"LRC", 40002, 5}};
  // TotalLength includes the field itself: lengths 1, 2, 1 and 1 give 1, 3, 4 and 5. The index is
  // not continuous, it jumps from 20002 to 40001.
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(request[i]["Name"].szText, kExpected[i].szName);
    EXPECT_EQ(request[i]["Index"].dNumber, kExpected[i].iIndex);
    EXPECT_EQ(request[i]["TotalLength"].dNumber, kExpected[i].iTotal);
  }
  EXPECT_EQ(request[1]["Default"].szText, "'MO' 고정");
  // JSON keeps the module's own CR LF line ends, while the text form above shows the line with a
  // plain line feed.
  EXPECT_EQ(request[1]["Description"].szText, "[업무구분]\r\n\r\n");
  EXPECT_TRUE(layout["response"].items.empty());
}

TEST_F(ZebTest, GuideJsonMarksTheRequiredFields) {
  const SJson layout = CJsonReader::Parse(
      RunZeb({"guide", "--json", "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6"}).szOut);
  std::vector<std::string> required;
  for (const SJson& field : layout["request"].items) {
    // Checked first because dNumber alone could not tell false from a number 0.
    ASSERT_EQ(field["required"].kind, SJson::Kind::Bool);
    if (field["required"].dNumber != 0) required.push_back(field["Name"].szText);
  }
  // Comparing the whole list also catches a field that is wrongly marked as required, and a change
  // in the order.
  EXPECT_EQ(required, (std::vector<std::string>{"Business Number", "Transaction Amount"}));
}

TEST_F(ZebTest, EveryJsonOutputBeginsWithItsFormat) {
  // Includes a run that fails and an analysis without a work, since scripts read those answers
  // too. The exit status is left to other tests.
  const std::vector<std::string> kCommands[] = {
      {"run", "--json", "PaymentTerminal/Util/HexToAscii", "Hex=AB"},
      {"run", "--json", "PaymentTerminal/NoSuchWork"},
      {"guide", "--json"},
      {"guide", "--json", "PaymentTerminal"},
      {"guide", "--json", "PaymentTerminal/Util/CashBoxOpen"},
      {"analyze", "--json", "PaymentTerminal", "0244361C"},
      {"analyze", "--json", "PaymentTerminal/Util/CashBoxOpen", "024D4F0321", "Send"},
      {"param", "--json", "list"},
      {"param", "--json", "get", "/Common/LogPeriod"},
      {"ports", "--json"},
  };
  for (const auto& args : kCommands) {
    const SJson answer = CJsonReader::Parse(RunZeb(args).szOut);
    ASSERT_FALSE(answer.members.empty()) << args[0];
    // Looks at the first member by position, which works because SJson keeps the document's order.
    EXPECT_EQ(answer.members[0].first, "format") << args[0];
    EXPECT_EQ(answer.members[0].second.dNumber, 1) << args[0];
  }
}

TEST_F(ZebTest, GuideListsProcessesAndWorks) {
  const SJson processes = CJsonReader::Parse(RunZeb({"guide", "--json"}).szOut);
  // These counts and positions pin down the built-in list: a process or work added to the module
  // needs them changed.
  ASSERT_EQ(processes["processes"].items.size(), 4u);
  EXPECT_EQ(processes["processes"][2].szText, "PaymentTerminal");

  const SRun works = RunZeb({"guide", "PaymentTerminal"}, {{"LC_ALL", "C.UTF-8"}});
  ASSERT_EQ(works.iStatus, 0) << works.szErr;
  EXPECT_NE(works.szOut.find("Util/CashBoxOpen                         금전함 열기\n"), std::string::npos)
      << works.szOut;
  const SJson list = CJsonReader::Parse(RunZeb({"guide", "--json", "PaymentTerminal"}).szOut);
  // 35 works, so index 34 is the last one; together the two checks fix both the number and the end
  // of the list.
  ASSERT_EQ(list["works"].items.size(), 35u);
  EXPECT_EQ(list["works"][34]["name"].szText, "RurezaruRizi_Tell/CATDataDownload_DL");
}

TEST_F(ZebTest, KoreanFollowsTheTerminalsCharacterSet) {
  // A locale that is not installed still names its character set.
  const SRun cp949 = RunZeb({"guide", "PaymentTerminal", "Util/CashBoxOpen"}, {{"LC_ALL", "ko_KR.CP949"}});
  ASSERT_EQ(cp949.iStatus, 0) << cp949.szErr;
  // Both directions are needed: the CP949 bytes must be there and the UTF-8 bytes must not,
  // otherwise output that carries both forms would pass.
  EXPECT_NE(cp949.szOut.find(ToCp949("금전함 열기")), std::string::npos);
  EXPECT_EQ(cp949.szOut.find("금전함 열기"), std::string::npos);
  // JSON is UTF-8 whatever the terminal.
  const SRun json =
      RunZeb({"guide", "--json", "PaymentTerminal", "Util/CashBoxOpen"}, {{"LC_ALL", "ko_KR.CP949"}});
  EXPECT_EQ(CJsonReader::Parse(json.szOut)["title"].szText, "금전함 열기");
}

TEST_F(ZebTest, AnalyzeDecodesAFrameAndFindsItsWork) {
  // The frame is 02, then 4D 4F, which is "MO" in ASCII, then 03 and the check byte 21. Work and
  // layout are named, so the answer holds decoded fields.
  const SRun named =
      RunZeb({"analyze", "--json", "PaymentTerminal", "024D4F0321", "Util/CashBoxOpen", "Send"});
  ASSERT_EQ(named.iStatus, 0) << named.szErr;
  const SJson fields = CJsonReader::Parse(named.szOut)["fields"];
  EXPECT_EQ(fields["Work Type"].szText, "MO");
  EXPECT_EQ(fields["LRC"].szText, "21");

  // Without a work zeb answers with candidates. The bytes 44 36 are "D6", and the request and the
  // response layout of that work both fit, which makes two entries.
  const SRun guessed = RunZeb({"analyze", "--json", "PaymentTerminal", "0244361C"});
  ASSERT_EQ(guessed.iStatus, 0) << guessed.szErr;
  const SJson candidates = CJsonReader::Parse(guessed.szOut)["candidates"];
  ASSERT_EQ(candidates.items.size(), 2u);
  EXPECT_EQ(candidates[0]["Name"].szText, "RurezaruRizi_Tell/CreditAuth_D6");
  EXPECT_EQ(candidates[0]["Mode"].szText, "Send");
  EXPECT_EQ(candidates[1]["Mode"].szText, "Recv");
  EXPECT_EQ(candidates[0]["MatchLevel"].szText, "1100000000");
}

// Every step is a process of its own, so the 7 can only come back through the stored settings.
TEST_F(ZebTest, ParameterSetIsReadBackByTheNextProcess) {
  const SRun set = RunZeb({"param", "set", "/Common/LogPeriod", "7"});
  ASSERT_EQ(set.iStatus, 0) << set.szErr;
  const SRun get = RunZeb({"param", "get", "/Common/LogPeriod"}, {{"LC_ALL", "C.UTF-8"}});
  ASSERT_EQ(get.iStatus, 0) << get.szErr;
  EXPECT_EQ(get.szOut.rfind("/Common/LogPeriod                  7\n", 0), 0u) << get.szOut;
  EXPECT_NE(get.szOut.find("LOG 보관 날짜"), std::string::npos) << get.szOut;
  const SJson json = CJsonReader::Parse(RunZeb({"param", "--json", "get", "/Common/LogPeriod"}).szOut);
  EXPECT_EQ(json["/Common/LogPeriod"].szText, "7");
  const SJson list = CJsonReader::Parse(RunZeb({"param", "--json", "list"}).szOut);
  EXPECT_EQ(list["/Common/LogPeriod"].szText, "7");
  // This test did not set the speed: the list also shows settings that nobody has changed, with
  // the value in force.
  EXPECT_EQ(list["/PaymentTerminal/Baudrate"].szText, "9600");
}

// szExpects is the text that follows the path in zeb's message; the stored value is compared with
// szValue exactly as typed.
struct SSettingCase {
  const char* szPath;
  const char* szValue;
  const char* szExpects; // nullptr: accepted
};

TEST_F(ZebTest, ParameterSetRefusesValuesTheSettingCannotTakeUnlessForced) {
  // All cases share one module folder and run in this order. 14400 is a whole number and still
  // refused, because the speed has to be one from the list, and "FALSE" has to come back in
  // capitals.
  const SSettingCase kCases[] = {
      {"/PaymentTerminal/TimeOut", "abc", "takes a whole number of milliseconds"},
      {"/PaymentTerminal/TimeOut", "-5", "takes a whole number of milliseconds"},
      {"/PaymentTerminal/TimeOut", "99999999999", "takes a whole number of milliseconds"},
      {"/PaymentTerminal/TimeOut", "30000", nullptr},
      {"/Common/LogPeriod", "7d", "takes a whole number of days"},
      {"/PaymentTerminal/Baudrate", "14400",
       "takes one of the line speeds 9600, 19200, 38400, 57600, 115200"},
      {"/PaymentTerminal/Baudrate", "115200", nullptr},
      {"/PaymentTerminal/StateView_Show", "yes", "takes true or false"},
      {"/PaymentTerminal/StateView_Show", "FALSE", nullptr},
      {"/PaymentTerminal/StateView_X", "-1", nullptr},
      {"/PaymentTerminal/StateView_X", "left", "takes a whole number of pixels"},
      {"/ZEB_Server/A4/Port", "70000", "takes a TCP port number (1 to 65535)"},
      {"/PaymentTerminal/Port", "/dev/ttyUSB0", nullptr}, // free text
  };
  for (const SSettingCase& c : kCases) {
    const SRun run = RunZeb({"param", "set", c.szPath, c.szValue});
    // Read back by a second process after both outcomes, so a value that is refused with a message
    // but stored all the same is noticed.
    const SJson stored = CJsonReader::Parse(RunZeb({"param", "--json", "get", c.szPath}).szOut);
    if (c.szExpects == nullptr) {
      EXPECT_EQ(run.iStatus, 0) << c.szPath << " " << c.szValue << ": " << run.szErr;
      EXPECT_EQ(stored[c.szPath].szText, c.szValue);
      continue;
    }
    // The same status as a usage error: the value was wrong before any work was tried.
    EXPECT_EQ(run.iStatus, 2) << c.szPath << " " << c.szValue;
    EXPECT_NE(run.szErr.find(std::string("zeb: ") + c.szPath + " " + c.szExpects), std::string::npos)
        << run.szErr;
    EXPECT_NE(run.szErr.find("--force stores it anyway"), std::string::npos) << run.szErr;
    EXPECT_NE(stored[c.szPath].szText, c.szValue) << c.szPath;
  }
  // The last value accepted above was 30000, so reading "abc" back shows that --force really
  // replaced it.
  const SRun forced = RunZeb({"param", "set", "--force", "/PaymentTerminal/TimeOut", "abc"});
  EXPECT_EQ(forced.iStatus, 0) << forced.szErr;
  EXPECT_NE(forced.szErr.find("stored anyway"), std::string::npos) << forced.szErr;
  EXPECT_EQ(
      CJsonReader::Parse(
          RunZeb({"param", "--json", "get", "/PaymentTerminal/TimeOut"}).szOut)["/PaymentTerminal/TimeOut"]
          .szText,
      "abc");
}

TEST_F(ZebTest, ParameterPathNamesExactlyOneKey) {
  // The store sends the production host's settings to their test twins
  // unless it is in real mode; an option path must not.
  ASSERT_EQ(RunZeb({"param", "set", "/ZEB_Server/Common/Server/Domain", "pos.example"}).iStatus, 0);
  // Reads the whole list in one go, so both settings are seen in the same state of the store.
  const SJson list = CJsonReader::Parse(RunZeb({"param", "--json", "list"}).szOut);
  EXPECT_EQ(list["/ZEB_Server/Common/Server/Domain"].szText, "pos.example");
  // Only says that the value did not spill over; the twin's own default is not fixed here.
  EXPECT_NE(list["/ZEB_Server/Common/Test_Server/Test_Domain"].szText, "pos.example");
}

TEST_F(ZebTest, KeyMaterialIsNeverShown) {
  // Has to succeed first, otherwise the checks below would look at a setting without this value.
  ASSERT_EQ(RunZeb({"param", "set", "/Common/SignKeyA", "00112233445566778899AABBCCDDEEFF"}).iStatus, 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{"param", "get", "/Common/SignKeyA"},
                                               std::vector<std::string>{"param", "list"}}) {
    const SRun run = RunZeb(args);
    // Looks for the first eight digits only, so a display that hides just the rest of the key
    // fails as well.
    EXPECT_EQ(run.szOut.find("00112233"), std::string::npos) << run.szOut;
    EXPECT_NE(run.szOut.find("/Common/SignKeyA                   ********"), std::string::npos) << run.szOut;
  }
}

// One command line that zeb must turn down before doing anything, with a part of the explanation
// it has to give.
struct SUsageCase {
  std::vector<std::string> args;
  const char* szMessage;
};

TEST_F(ZebTest, UsageErrorsExitWithTwoAndSayWhy) {
  // In "02G4" the position is counted from 1, so G is at 3. "Sned" must be refused as a wrong
  // layout and not be taken for something else.
  const SUsageCase kCases[] = {
      {{"frobnicate"}, "zeb: unknown command frobnicate (see zeb --help)"},
      {{}, "usage"},
      {{"run"}, "run needs a work key"},
      {{"run", "--jsn", "PaymentTerminal/Util/HexToAscii"}, "unknown option --jsn (see zeb run --help)"},
      {{"run", "PaymentTerminal/Util/HexToAscii", "Hex"}, "inputs are KEY=VALUE"},
      {{"run", "Guide"}, "use zeb guide or zeb analyze"},
      {{"guide", "PaymentTerminal", "Util/CashBoxOpen", "extra"}, "guide takes a process and a work at most"},
      {{"analyze", "PaymentTerminal"}, "analyze needs PROCESS FRAME"},
      {{"param", "get"}, "param needs list, get PATH or set PATH VALUE"},
      {{"param", "get", "/No/Such"}, "zeb: no setting /No/Such"},
      {{"ports", "extra"}, "ports takes no arguments"},
      {{"analyze", "PaymentTerminal", "02G4"}, "FRAME is hexadecimal text; \"G\" at position 3"},
      {{"analyze", "PaymentTerminal", "024D4F0321", "Util/CashBoxOpen", "Sned"},
       "the layout is Send or Recv, not \"Sned\""},
      {{"analyze", "PaymentTerminal/Util/CashBoxOpen", "024D4F0321"}, "analyze needs PROCESS FRAME"},
      {{"analyze", "PaymentTerminal/Util/CashBoxOpen", "024D4F0321", "Send", "x"}, "OFFSET is a number"},
      {{"param", "set", "/PaymentTerminal/TimeOut", "abc"}, "takes a whole number of milliseconds"},
      {{"log", "--date", "2026-12-24"}, "--date is YYYYMMDD, not \"2026-12-24\""},
      {{"log", "--category"}, "--category needs a value"},
  };
  for (const SUsageCase& c : kCases) {
    const SRun run = RunZeb(c.args);
    EXPECT_EQ(run.iStatus, 2) << c.szMessage;
    // The two streams are joined because the table does not say on which of them a message
    // appears.
    EXPECT_NE((run.szErr + run.szOut).find(c.szMessage), std::string::npos) << run.szErr;
  }
}

TEST_F(ZebTest, EveryCommandTakesTheOneWordWorkKeyAndTheTwoWords) {
  // Each row holds the same request twice, first with process and work in one word, then as two.
  const std::vector<std::string> kSameOutput[][2] = {
      {{"guide", "--json", "PaymentTerminal/Util/CashBoxOpen"},
       {"guide", "--json", "PaymentTerminal", "Util/CashBoxOpen"}},
      {{"analyze", "--json", "PaymentTerminal/Util/CashBoxOpen", "024D4F0321", "Send"},
       {"analyze", "--json", "PaymentTerminal", "024D4F0321", "Util/CashBoxOpen", "Send"}},
  };
  for (const auto& forms : kSameOutput) {
    const SRun oneWord = RunZeb(forms[0]);
    const SRun twoWords = RunZeb(forms[1]);
    EXPECT_EQ(oneWord.iStatus, 0) << oneWord.szErr;
    // The output must agree byte for byte, so no form may echo the way the key was typed.
    EXPECT_EQ(oneWord.szOut, twoWords.szOut);
    // Without this check two equally empty outputs would pass the comparison.
    EXPECT_NE(oneWord.szOut.find("Work Type"), std::string::npos) << oneWord.szOut;
  }
}

// Both messages are expected on stderr, with szModuleMessage in front of szSuggestion.
struct SSuggestionCase {
  std::vector<std::string> args;
  int iStatus;
  const char* szModuleMessage; // comes first
  const char* szSuggestion;
};

TEST_F(ZebTest, AWorkKeyThatMatchesNothingGetsTheNearestKeysAfterTheModulesMessage) {
  // The key in small letters still finds the work, so letter case does not count for nearness.
  // Entries that end in a line feed allow no further key after those named; the CreditAuth_D entry
  // has none, so more may follow there.
  const SSuggestionCase kCases[] = {
      {{"run", "PaymentTerminal/Util/HexToAsci"},
       4,
       "[Miss WorkKey] : Key[PaymentTerminal/Util/HexToAsci]",
       "zeb: nearest work keys: PaymentTerminal/Util/HexToAscii\n"},
      {{"run", "paymentterminl/util/cashboxopen"},
       4,
       "[Miss WorkKey]",
       "zeb: nearest work keys: PaymentTerminal/Util/CashBoxOpen\n"},
      {{"run", "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D"},
       4,
       "[Miss WorkKey]",
       "zeb: nearest work keys: PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6, "
       "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_JCB_D8"},
      {{"guide", "PaymentTerminal/Util/CashBoxOpn"},
       4,
       "[Error Not Exist] : szSpecName = Util/CashBoxOpn",
       "zeb: nearest work keys: PaymentTerminal/Util/CashBoxOpen\n"},
      {{"guide", "PaymentTerminl"},
       4,
       "[Error Not Exist] : ProcessName = PaymentTerminl",
       "zeb: nearest work keys: PaymentTerminal\n"},
      {{"analyze", "PaymentTerminal/Util/CashBoxOpn", "024D4F0321", "Send"},
       4,
       "szSpecName = Util/CashBoxOpn",
       "zeb: nearest work keys: PaymentTerminal/Util/CashBoxOpen\n"},
  };
  for (const SSuggestionCase& c : kCases) {
    const SRun run = RunZeb(c.args);
    EXPECT_EQ(run.iStatus, c.iStatus) << run.szErr;
    const auto iMessage = run.szErr.find(c.szModuleMessage);
    const auto iSuggestion = run.szErr.find(c.szSuggestion);
    // These stop the test, since npos in the comparison below would make it pass or fail without
    // meaning.
    ASSERT_NE(iMessage, std::string::npos) << run.szErr;
    ASSERT_NE(iSuggestion, std::string::npos) << run.szErr;
    EXPECT_LT(iMessage, iSuggestion);
  }
  // Nothing near: no suggestion line.
  EXPECT_EQ(RunZeb({"run", "Nothing/Like/Any"}).szErr.find("nearest work keys"), std::string::npos);
  const SJson json = CJsonReader::Parse(RunZeb({"run", "--json", "PaymentTerminal/Util/HexToAsci"}).szOut);
  // In JSON the nearest keys are an array on stdout instead of a line on stderr.
  ASSERT_EQ(json["suggestions"].items.size(), 1u);
  EXPECT_EQ(json["suggestions"][0].szText, "PaymentTerminal/Util/HexToAscii");
}

TEST_F(ZebTest, LogShowsTheDayFileInTheTerminalsCharacterSetByCategory) {
  // A port that is not there: SY. lines of the open and the ERR. line of its failure.
  const std::vector<std::string> kFailedOpen = {"run", "--quiet", "PaymentTerminal/Util/CashBoxOpen",
                                                "@/PaymentTerminal/Port=/dev/zeb-no-such-port"};
  // The run is wanted for its log lines only, but the status makes sure that it failed at the port
  // and not earlier.
  ASSERT_EQ(RunZeb(kFailedOpen).iStatus, 7);
  const char* kSystemLine = "[SY.]\t[Serial Controller] :: 포트 체크! [닫힘]|\n";
  const char* kErrorLine =
      "[ERR.]\t[Serial Controller] :: COM Port Open 중에 오류... [/dev/zeb-no-such-port][2]";

  // The category may be given in small letters and without the full stop; it still selects the
  // "[SY.]" lines.
  const SRun system = RunZeb({"log", "--category", "sy"}, {{"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(system.iStatus, 0) << system.szErr;
  EXPECT_NE(system.szOut.find(kSystemLine), std::string::npos) << system.szOut;
  EXPECT_EQ(system.szOut.find("[ERR.]"), std::string::npos);
  // Several categories are joined by a comma. The system line of the same failed open must be
  // gone.
  const SRun errors = RunZeb({"log", "--category", "ERR.,COM."}, {{"LC_ALL", "C.UTF-8"}});
  EXPECT_NE(errors.szOut.find(kErrorLine), std::string::npos) << errors.szOut;
  EXPECT_EQ(errors.szOut.find("[SY.]"), std::string::npos);
  // Without --category both kinds of line appear, here as CP949 bytes, for which the expected
  // texts are converted too.
  const SRun cp949 = RunZeb({"log"}, {{"LC_ALL", "ko_KR.CP949"}});
  EXPECT_NE(cp949.szOut.find(ToCp949(kSystemLine)), std::string::npos);
  EXPECT_NE(cp949.szOut.find(ToCp949(kErrorLine)), std::string::npos);

  // A day without a log file ends with status 1, not with the 2 of a usage error, and the message
  // names the file that was looked for.
  const SRun otherDay = RunZeb({"log", "--date", "19990101"});
  EXPECT_EQ(otherDay.iStatus, 1);
  EXPECT_NE(otherDay.szErr.find("zeb: no log of that day (" + m_szFolder + "ZEB_ModuleLOG/19990101.log)"),
            std::string::npos)
      << otherDay.szErr;
}

TEST_F(ZebTest, LogFollowShowsNewLinesUntilStopped) {
  // Stays running beside the other zeb processes, which write to the same day file.
  CChild follow({ZEB_PATH, "log", "--follow", "--category", "ERR."}, {{"LC_ALL", "C.UTF-8"}});
  // "AB" has 2 characters and HexLen asks for 3, so the work fails at its input check and logs one
  // ERR. line without needing a terminal.
  ASSERT_EQ(RunZeb({"run", "PaymentTerminal/Util/HexToAscii", "Hex=AB", "HexLen=3"}).iStatus, 4);
  EXPECT_TRUE(follow.WaitFor(0, "[ERR.]\t[Error Input] : HexArray[2] < HexLen[3]")) << follow.Out();
  // A second line with other numbers shows that following goes on after the first; the text of the
  // first run cannot satisfy this wait.
  ASSERT_EQ(RunZeb({"run", "PaymentTerminal/Util/HexToAscii", "Hex=ABCD", "HexLen=5"}).iStatus, 4);
  EXPECT_TRUE(follow.WaitFor(0, "[ERR.]\t[Error Input] : HexArray[4] < HexLen[5]")) << follow.Out();
  kill(follow.Pid(), SIGTERM);
  // 143 is 128 + 15: the command ends by, or as if by, the SIGTERM just sent.
  EXPECT_EQ(follow.Finish(), 143);
  // Checked after Finish(), when all output has been read, so a late line cannot be missed.
  EXPECT_EQ(follow.Out().find("[SY.]"), std::string::npos);
}

TEST_F(ZebTest, ZebAndCatsimTellTheModulesVersion) {
  for (const char* szProgram : {ZEB_PATH, CATSIM_PATH}) {
    CChild child({szProgram, "--version"});
    EXPECT_EQ(child.Finish(), 0) << szProgram;
    // The part after the last slash: a path such as /build/zeb gives "zeb", which the version line
    // has to begin with.
    const std::string szName = std::string(szProgram).substr(std::string(szProgram).rfind('/') + 1);
    EXPECT_EQ(child.Out(), szName + " " + ZEB_VERSION_STRING + "\n");
  }
}

TEST_F(ZebTest, EveryCommandHasHelp) {
  for (const char* szCommand : {"run", "guide", "analyze", "param", "ports", "log"}) {
    const SRun run = RunZeb({szCommand, "--help"});
    EXPECT_EQ(run.iStatus, 0) << szCommand;
    // The help text must begin with the usage line of that very command, not with the general one.
    EXPECT_EQ(run.szOut.rfind(std::string("usage: zeb ") + szCommand, 0), 0u) << run.szOut;
    EXPECT_NE(run.szOut.find("Exit status:"), std::string::npos);
  }
  const SRun help = RunZeb({"--help"});
  EXPECT_EQ(help.iStatus, 0);
  EXPECT_NE(help.szOut.find("ZEB_STATEVIEW"), std::string::npos);
}

// Both texts are looked for on stderr; they are parts of lines, so the surroundings may vary.
struct SFailureCase {
  std::vector<std::string> args;
  int iStatus;
  const char* szResult;    // "what: result N (meaning)"
  const char* szErrorInfo; // from the instance's error text
};

TEST_F(ZebTest, FailuresExitWithTheKindOfTheResultAndShowErrorInfo) {
  // The inputs fail at different points: an unknown key, a length of 3 for two characters, an
  // input the work does not know, a setting that does not exist, and a frame "024" whose three
  // digits make no whole bytes. All are mistakes in what was asked, and all end with 4.
  const SFailureCase kCases[] = {
      {{"run", "PaymentTerminal/NoSuchWork"},
       4,
       "PaymentTerminal/NoSuchWork: result -2001 (unknown work key)",
       "  [Miss WorkKey] : Key[PaymentTerminal/NoSuchWork]\n"},
      {{"run", "PaymentTerminal/Util/HexToAscii", "Hex=AB", "HexLen=3"},
       4,
       "result -2005",
       "  [Error Input] : HexArray[2] < HexLen[3]\n"},
      {{"run", "PaymentTerminal/Util/HexToAscii", "Hex=AB", "Colour=blue"},
       4,
       "result -2003",
       "  [Error : Input Key Miss.] CurrentKey[Colour]\n"},
      {{"run", "PaymentTerminal/Util/HexToAscii", "Hex=AB", "@/No/Such=1"}, 4, "result -2010", ""},
      {{"guide", "Nope"}, 4, "Guide: result -2003", "  [Error Not Exist] : ProcessName = Nope\n"},
      {{"analyze", "PaymentTerminal", "024", "Util/CashBoxOpen", "Send"},
       4,
       "Manual_Analyze: result -2013",
       "  [Error Len] : Ascii2Hex() Input Len[3]\n"},
  };
  for (const SFailureCase& c : kCases) {
    const SRun run = RunZeb(c.args);
    EXPECT_EQ(run.iStatus, c.iStatus) << c.szResult << "\n" << run.szErr;
    EXPECT_NE(run.szErr.find(c.szResult), std::string::npos) << run.szErr;
    EXPECT_NE(run.szErr.find(c.szErrorInfo), std::string::npos) << run.szErr;
  }
}

TEST_F(ZebTest, FailureInJsonIsOneObjectOnStdout) {
  const SRun run = RunZeb({"run", "--json", "PaymentTerminal/NoSuchWork"});
  EXPECT_EQ(run.iStatus, 4);
  const SJson answer = CJsonReader::Parse(run.szOut);
  // The same failure appears as -2001 in the text output; here it is tied to the module's
  // constant.
  EXPECT_EQ(answer["result"].dNumber, ZEB_ERR_UNKNOWN_WORK);
  EXPECT_EQ(answer["meaning"].szText, "unknown work key");
  EXPECT_EQ(
      answer["outputs"]["ErrorInfo"].szText.rfind("[Miss WorkKey] : Key[PaymentTerminal/NoSuchWork]\r\n", 0),
      0u);

  const SRun guide = RunZeb({"guide", "--json", "Nope"});
  EXPECT_EQ(guide.iStatus, 4);
  // For guide the error text is a member of the answer itself, while a failed run has it among the
  // outputs.
  EXPECT_EQ(CJsonReader::Parse(guide.szOut)["ErrorInfo"].szText,
            "[Error Not Exist] : ProcessName = Nope\r\n");
}

// ---- terminal works against the simulator ----------------------------------

// catsim plays the terminal on a pseudo-terminal that <module folder>/ports/COM1
// links to, the port the default settings name.
class ZebTerminalTest : public ZebTest {
protected:
  // The order matters: the base class provides the folder, the ports directory must exist before
  // the simulator can put its link there, and the test body may start zeb only once the link is in
  // place.
  void SetUp() override {
    ZebTest::SetUp();
    ASSERT_EQ(mkdir((m_szFolder + "ports").c_str(), 0700), 0);
    m_catsim = std::make_unique<CChild>(std::vector<std::string>{
        CATSIM_PATH, "--link", m_szFolder + "ports/COM1", "-v", "--reply-wait", "5000"});
    // Without this wait zeb could look for COM1 before the simulator has made it, and the test
    // would fail now and then.
    ASSERT_TRUE(m_catsim->WaitFor(0, "\n")) << m_catsim->Err(); // the device line: ready
  }
  // The simulator handles SIGTERM and has to exit with 0, not 143; a crash during the test
  // therefore shows up here. It is gone before the base class tears down.
  void TearDown() override {
    kill(m_catsim->Pid(), SIGTERM);
    EXPECT_EQ(m_catsim->Finish(), 0) << m_catsim->Err();
    m_catsim.reset();
    ZebTest::TearDown();
  }
  // A full command line for CChild, with the program path, unlike the args of RunZeb(). The amount
  // steers the simulator: in these tests 12000 is approved, 1004 is declined and 1007 gets no
  // answer.
  std::vector<std::string> CreditAuth(const std::string& szAmount) const {
    return {ZEB_PATH, "run", "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6", "Business Number=1234567890",
            "Transaction Amount=" + szAmount};
  }
  // Its stdout is the terminal's own record of the exchange, which tests use to check what really
  // went over the line.
  std::unique_ptr<CChild> m_catsim;
};

TEST_F(ZebTerminalTest, ApprovalShowsTheResponseAndWhatTheModuleWaitedFor) {
  CChild zeb(CreditAuth("12000"), {{"LC_ALL", "C.UTF-8"}});
  ASSERT_EQ(zeb.Finish(), 0) << zeb.Err();
  // Code and amount come from the terminal's response; the Korean display text must reach stdout
  // in the character set of LC_ALL.
  EXPECT_NE(zeb.Out().find("Response Code                      0000\n"), std::string::npos) << zeb.Out();
  EXPECT_NE(zeb.Out().find("Display                            정상 승인되었습니다\n"), std::string::npos);
  EXPECT_NE(zeb.Out().find("Transaction Amount                 12000\n"), std::string::npos);
  EXPECT_NE(zeb.Err().find("zeb: running PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6 (Ctrl-C cancels)\n"),
            std::string::npos)
      << zeb.Err();
  EXPECT_NE(zeb.Err().find(
                "[status] RurezaruRizi_Tell/CreditAuth_D6: 단말기 네트워크를 이용하는, 신용 승인 거래\n"),
            std::string::npos)
      << zeb.Err();
  // Seen from the other side: the simulator decoded the amount out of the request, so the value
  // was really sent.
  EXPECT_TRUE(m_catsim->WaitFor(0, "Transaction Amount = \"12000\"")) << m_catsim->Out();
}

TEST_F(ZebTerminalTest, QuietRunShowsNoStatus) {
  CChild zeb({ZEB_PATH, "run", "--quiet", "PaymentTerminal/Util/CashBoxOpen"});
  ASSERT_EQ(zeb.Finish(), 0) << zeb.Err();
  // Compared with the empty text, so that any progress or status line at all makes the test fail.
  EXPECT_EQ(zeb.Err(), "");
  EXPECT_NE(zeb.Out().find("_Recv                              04\n"), std::string::npos) << zeb.Out();
}

TEST_F(ZebTerminalTest, DeclineFailsTheResultRule) {
  CChild zeb(CreditAuth("1004"), {{"LC_ALL", "C.UTF-8"}});
  // The exchange itself worked, so this is neither the 4 of a bad request nor the 7 of a port
  // failure. The response code 8035 is not the 0000 the work demands, which makes the result
  // -1000.
  EXPECT_EQ(zeb.Finish(), 3) << zeb.Err();
  // The response is shown although the work failed, since the cashier needs the reason for the
  // decline.
  EXPECT_NE(zeb.Out().find("Response Code                      8035\n"), std::string::npos) << zeb.Out();
  EXPECT_NE(zeb.Out().find("Display                            한도초과 - 카드사에 문의하세요\n"),
            std::string::npos);
  EXPECT_NE(zeb.Err().find("result -1000 (the response does not meet the work's result rule)"),
            std::string::npos);
  EXPECT_NE(zeb.Err().find("  [Error] Compare Key[Response Code] Value[0000].\n"), std::string::npos)
      << zeb.Err();
}

// zeb with its stderr on a terminal (a pseudo-terminal this test reads),
// stdout discarded: what a person at the terminal sees while it runs.
struct STerminalRun {
  // Stays -1 when zeb could not be started.
  int iStatus = -1;
  std::string szShown;
};

// Gives zeb a pseudo-terminal as stderr, because the running count of seconds is meant for a
// terminal and a pipe would not do. Reads the master side until zeb is gone, then collects its
// status.
STerminalRun RunZebOnTerminal(const std::vector<std::string>& args) {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  std::vector<std::string> argv = {ZEB_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& szArg : argv) pointers.push_back(szArg.data());
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // The slave becomes stderr before the original descriptors are closed. The child must not keep
  // the master either, which belongs to the reader.
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addclose(&actions, slave);
  pid_t pid = -1;
  const int iSpawn = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy has to go, otherwise the slave would still have a holder after zeb ended and
  // the loop below would run until the deadline.
  close(slave);
  STerminalRun run;
  if (iSpawn != 0) return run;
  const long long llDeadline = MonotonicNowMs() + kPatienceMs;
  for (;;) { // until the last holder of the slave (zeb) ends
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, RemainingMs(llDeadline)) <= 0) break;
    char buffer[1024];
    const ssize_t n = read(master, buffer, sizeof buffer);
    // On Linux a read from the master fails with EIO once the last slave descriptor is closed, so
    // a negative result is the normal end here and not only 0.
    if (n <= 0) break;
    run.szShown.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  int iStatus = 0;
  waitpid(pid, &iStatus, 0);
  run.iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : 128 + WTERMSIG(iStatus);
  return run;
}

TEST_F(ZebTerminalTest, OnATerminalTheWaitShowsElapsedAndRemainingSeconds) {
  // The terminal stays silent for the 2.5 s the run waits.
  const STerminalRun run = RunZebOnTerminal({"run", "PaymentTerminal/RurezaruRizi_Tell/CreditAuth_D6",
                                             "Business Number=1234567890", "Transaction Amount=1007",
                                             "@/PaymentTerminal/TimeOut=2500"});
  // A terminal that does not answer counts as a failure of the connection, as a port that cannot
  // be opened does.
  EXPECT_EQ(run.iStatus, 7) << run.szShown;
  const auto iStatusLine = run.szShown.find("[status] RurezaruRizi_Tell/CreditAuth_D6");
  // The count overwrites itself with a carriage return. After 1 s of the 2.5 s there are 1.5 s
  // left, shown as 2.
  const auto iFirstTick = run.szShown.find("\r  waiting 1 s, 2 s left");
  ASSERT_NE(iStatusLine, std::string::npos) << run.szShown;
  ASSERT_NE(iFirstTick, std::string::npos) << run.szShown;
  EXPECT_LT(iStatusLine, iFirstTick);
  // The waiting line is ended before the result is told.
  EXPECT_LT(run.szShown.find("\n", iFirstTick), run.szShown.find("result -7003"));
}

struct SInterruptCase {
  int iSignal;
  int iStatus; // Ctrl-C reports the cancelled work; a request to stop ends as its signal
  const char* szNotice;
};

// All three signals must make zeb call off the exchange with the terminal before it ends; they
// differ in the notice and in the exit status.
TEST_F(ZebTerminalTest, CtrlCAndRequestsToStopCancelTheExchangeOnTheTerminal) {
  const SInterruptCase kCases[] = {{SIGINT, 7, "zeb: Ctrl-C, cancelling"},
                                   {SIGTERM, 143, "zeb: SIGTERM, cancelling"},
                                   {SIGHUP, 129, "zeb: SIGHUP, cancelling"}};
  for (const SInterruptCase& c : kCases) {
    CChild zeb(CreditAuth("1007")); // the terminal stays silent
    // Both waits come before the signal: the terminal has received the request and zeb is waiting
    // for the answer. A signal sent earlier could hit zeb before there is an exchange to cancel.
    ASSERT_TRUE(m_catsim->WaitFor(0, "no answer (silence)")) << m_catsim->Out();
    ASSERT_TRUE(zeb.WaitFor(1, "[status] ")) << zeb.Err();
    kill(zeb.Pid(), c.iSignal);
    // Ctrl-C gives 7 like other failed exchanges; SIGTERM gives 128 + 15 = 143 and SIGHUP 128 + 1
    // = 129.
    EXPECT_EQ(zeb.Finish(), c.iStatus) << zeb.Err();
    EXPECT_NE(zeb.Err().find(c.szNotice), std::string::npos) << zeb.Err();
    // The result is still printed for the two signals that ask zeb to stop, so the outcome of the
    // work is not lost.
    EXPECT_NE(zeb.Out().find("Result                             -7004\n"), std::string::npos) << zeb.Out();
    EXPECT_NE(zeb.Err().find("  Serial POS Cancel\n"), std::string::npos) << zeb.Err();
    // The record of the terminal's side shows the cancel on the wire.
    EXPECT_TRUE(m_catsim->WaitFor(0, "DLE DLE DLE: the POS cancels")) << m_catsim->Out();
    // One simulator serves all cases. Without this the next round would find the silence line of
    // the previous one and send its signal too early.
    m_catsim->Forget();
  }
}

// ---- a port that cannot be opened, or stays silent ---------------------------

std::string LinkTarget(const std::string& szLink) {
  // readlink() does not terminate the text, so its length is taken from the return value. Anything
  // that is not a link gives the empty text.
  char szTarget[512] = {};
  const ssize_t n = readlink(szLink.c_str(), szTarget, sizeof szTarget - 1);
  return n > 0 ? std::string(szTarget, static_cast<size_t>(n)) : "";
}

// A module folder and a copy of zeb that the user nobody can use, with
// ports/COM1 linked to the device.
class CNobodysFolder {
public:
  explicit CNobodysFolder(const std::string& szDevice) {
    char szTemplate[] = "/tmp/zeb-nobody-XXXXXX";
    if (mkdtemp(szTemplate) == nullptr) throw std::runtime_error("mkdtemp failed");
    // Paths are made by simple joining, so the folder name carries its slash at the end, as the
    // test's own m_szFolder does.
    m_szFolder = std::string(szTemplate) + "/";
    // mkdtemp() makes the folder for its owner alone. The other user must be able to enter it and
    // write the log there.
    chmod(m_szFolder.c_str(), 0777);
    mkdir((m_szFolder + "ports").c_str(), 0777);
    if (symlink(szDevice.c_str(), (m_szFolder + "ports/COM1").c_str()) != 0 ||
        std::system(("cp " + std::string(ZEB_PATH) + " " + m_szFolder + "zeb").c_str()) != 0)
      throw std::runtime_error("cannot prepare " + m_szFolder);
    // Makes the copy executable for everybody, whatever mode the copied file came with.
    chmod((m_szFolder + "zeb").c_str(), 0755);
  }
  // Removes the link in ports but not the device it leads to.
  ~CNobodysFolder() { std::system(("rm -rf " + m_szFolder).c_str()); }
  const std::string& Folder() const { return m_szFolder; }

private:
  std::string m_szFolder;
};

// szCase selects how the port is made unusable; the two other texts are looked for on stderr.
struct SPortHintCase {
  const char* szCase;
  const char* szCause; // after "zeb: \\.\COM1 (device LINK -> DEVICE): "
  const char* szHint;
};

TEST_F(ZebTerminalTest, APortWithoutPermissionAndAPortHeldByAnotherProcessGetTheirOwnCauseAndHint) {
  // The checks need the real device behind the link, both to block it and to find it in zeb's
  // message.
  const std::string szDevice = LinkTarget(m_szFolder + "ports/COM1");
  ASSERT_FALSE(szDevice.empty());
  // This test process itself plays the other program that holds the port, so its own pid and name
  // must appear.
  const std::string szPid = std::to_string(getpid());
  const std::string szHeld = "held by another process (pid " + szPid;
  const std::string szHolder = "zeb: hint: process " + szPid + " (test_zeb) holds the port";
  // The table keeps pointers into szHeld and szHolder, which therefore have to live as long as it
  // does.
  const SPortHintCase kCases[] = {
      {"no permission", "no permission to open the device", "usermod -aG dialout"},
      {"held", szHeld.c_str(), szHolder.c_str()},
  };
  for (const SPortHintCase& c : kCases) {
    SRun run;
    if (std::string(c.szCase) == "held") {
      // This process holds the port as the module would.
      const int fd = open(szDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
      run = RunZeb({"run", "--quiet", "PaymentTerminal/Util/CashBoxOpen"});
      // Closing the descriptor also gives up the lock, so it may happen only after zeb has run.
      close(fd);
    } else if (geteuid() == 0) {
      // The super-user may open anything: the child runs as nobody.
      CNobodysFolder nobodys(szDevice);
      // Group rights are dropped as well: a supplementary group left over could still open the
      // device and the case would not fail as wanted.
      std::vector<std::string> argv = {"/usr/bin/setpriv",
                                       "--reuid=nobody",
                                       "--regid=nogroup",
                                       "--clear-groups",
                                       nobodys.Folder() + "zeb",
                                       "run",
                                       "--quiet",
                                       "PaymentTerminal/Util/CashBoxOpen"};
      // The override replaces the folder inherited from the test, which the other user may not be
      // able to use.
      CChild child(argv, {{"ZEB_MODULE_HOME", nobodys.Folder()}});
      run.iStatus = child.Finish();
      run.szErr = child.Err();
      // The module logs the cause with the port and the device it resolved.
      const std::string szLog = zebtest::ReadAllLogs(nobodys.Folder());
      EXPECT_NE(szLog.find("[SY.]\t[Serial Controller] :: Port[\\\\.\\COM1] Device[" + nobodys.Folder() +
                           "ports/COM1] : no permission to open the device"),
                std::string::npos)
          << szLog;
    } else {
      struct stat st {};
      // The mode is remembered because the simulator's device is needed again afterwards.
      ASSERT_EQ(stat(szDevice.c_str(), &st), 0);
      // Mode 0 denies the owner too, which is enough when the test does not run as the super-user.
      ASSERT_EQ(chmod(szDevice.c_str(), 0), 0);
      run = RunZeb({"run", "--quiet", "PaymentTerminal/Util/CashBoxOpen"});
      // st_mode also contains the file type; the mask keeps only the permission bits that chmod()
      // takes.
      chmod(szDevice.c_str(), st.st_mode & 07777);
    }
    // Both causes share one exit status, so a person can tell them apart only by the texts checked
    // below.
    EXPECT_EQ(run.iStatus, 7) << c.szCase << "\n" << run.szErr;
    // The module's own message, then zeb's cause and hint.
    EXPECT_NE(run.szErr.find("  [Serial Controller] :: COM Port Open 중에 오류... [\\\\.\\COM1]["),
              std::string::npos)
        << run.szErr;
    EXPECT_NE(run.szErr.find("/ports/COM1 -> " + szDevice + "): " + c.szCause), std::string::npos)
        << run.szErr;
    EXPECT_NE(run.szErr.find(c.szHint), std::string::npos) << run.szErr;
  }
  // The module logged the device of every open, and the holder it found.
  const std::string szLog = Logs();
  EXPECT_NE(
      szLog.find("[SY.]\t[Serial Controller] :: Port[\\\\.\\COM1] Device[" + m_szFolder + "ports/COM1]|"),
      std::string::npos);
  EXPECT_NE(szLog.find("Device[" + m_szFolder + "ports/COM1] : " + szHeld), std::string::npos) << szLog;
}

// args holds the inputs added to a common command line; the texts have to appear on stderr.
struct SDeviceHintCase {
  std::vector<std::string> args;
  const char* szCause;
  const char* szHint;
};

TEST_F(ZebTest, AMissingDeviceASpeedItCannotRunAndASilentOneGetTheirHints) {
  int master = -1, slave = -1;
  char szSlave[256] = {};
  // The slave's name serves as a serial device that can be opened but sends no byte back.
  ASSERT_EQ(openpty(&master, &slave, szSlave, nullptr, nullptr), 0); // nobody answers on it
  // Only the name is needed from here on. The master stays open, which keeps the device in
  // existence.
  close(slave);
  const std::string szSilent = std::string("@/PaymentTerminal/Port=") + szSlave;
  // The same device serves two cases: with 14400 the speed is refused, and with the default speed
  // the run gets as far as waiting for an answer.
  const SDeviceHintCase kCases[] = {
      {{"@/PaymentTerminal/Port=/dev/zeb-no-such-port"},
       "zeb: /dev/zeb-no-such-port (device /dev/zeb-no-such-port): no such device\n",
       "zeb: hint: zeb ports -v lists the serial devices"},
      {{szSilent, "@/PaymentTerminal/Baudrate=14400"},
       "): unsupported speed 14400 Bd (the line speeds are 9600, 19200, 38400, 57600, 115200)\n",
       "zeb: hint: zeb param set /PaymentTerminal/Baudrate"},
      {{szSilent}, ") stayed silent: no byte came back at 9600 Bd\n", "catsim --link "},
  };
  for (const SDeviceHintCase& c : kCases) {
    std::vector<std::string> args = {"run", "--quiet", "PaymentTerminal/Util/CashBoxOpen"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const SRun run = RunZeb(args);
    EXPECT_EQ(run.iStatus, 7) << run.szErr;
    EXPECT_NE(run.szErr.find(c.szCause), std::string::npos) << run.szErr;
    EXPECT_NE(run.szErr.find(c.szHint), std::string::npos) << run.szErr;
  }
  // Must come after the last run, since the slave device disappears with its master.
  close(master);
}

TEST_F(ZebTerminalTest, PortsListsTheLinkedPort) {
  const SRun run = RunZeb({"ports", "--json"});
  ASSERT_EQ(run.iStatus, 0) << run.szErr;
  const SJson ports = CJsonReader::Parse(run.szOut)["ports"];
  ASSERT_FALSE(ports.items.empty()) << run.szOut;
  // The linked port has to be the first entry, whatever other serial devices the machine has.
  EXPECT_EQ(ports[0]["name"].szText, "\\\\.\\COM1");
  EXPECT_EQ(ports[0]["device"].szText, m_szFolder + "ports/COM1");
  // The simulator holds only the other end of the pseudo-terminal and takes no hold of the port
  // itself, so the port counts as free.
  EXPECT_EQ(ports[0]["state"].szText, "free");

  EXPECT_EQ(ports[0]["target"].szText, LinkTarget(m_szFolder + "ports/COM1"));
  EXPECT_EQ(ports[0]["driver"].szText, "pty_slave");

  // -v: the link's device and its driver on the next line.
  const SRun verbose = RunZeb({"ports", "-v"});
  ASSERT_EQ(verbose.iStatus, 0) << verbose.szErr;
  // The spaces are compared too: state and device stand in fixed columns and the driver is
  // indented below the device.
  EXPECT_NE(verbose.szOut.find("\\\\.\\COM1       free          " + m_szFolder + "ports/COM1 -> " +
                               LinkTarget(m_szFolder + "ports/COM1") + "\n               pty_slave\n"),
            std::string::npos)
      << verbose.szOut;
}

TEST_F(ZebTerminalTest, PortsTellsAPortInUseFromOneWithoutPermission) {
  const std::string szDevice = LinkTarget(m_szFolder + "ports/COM1");
  // Holds the port from this process, as in the test of the run hints, so the pid to expect is
  // known.
  const int fd = open(szDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  // The listing has to run while the lock is held; the descriptor is closed right after it.
  const SJson held = CJsonReader::Parse(RunZeb({"ports", "--json"}).szOut)["ports"];
  close(fd);
  ASSERT_FALSE(held.items.empty());
  EXPECT_EQ(held[0]["state"].szText, "in use (pid " + std::to_string(getpid()) + ")");

  SRun denied;
  // The super-user is not stopped by permission bits, so in that case the listing runs as nobody
  // in a folder of its own.
  if (geteuid() == 0) {
    CNobodysFolder nobodys(szDevice);
    CChild child({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                  nobodys.Folder() + "zeb", "ports", "--json"},
                 {{"ZEB_MODULE_HOME", nobodys.Folder()}});
    denied.iStatus = child.Finish();
    denied.szOut = child.Out();
  } else {
    struct stat st {};
    ASSERT_EQ(stat(szDevice.c_str(), &st), 0);
    ASSERT_EQ(chmod(szDevice.c_str(), 0), 0);
    denied = RunZeb({"ports", "--json"});
    // Put back at once, before any check can end the test early and leave the device locked out.
    chmod(szDevice.c_str(), st.st_mode & 07777);
  }
  // A port that may not be opened is a finding of the list, not a failure of the command.
  ASSERT_EQ(denied.iStatus, 0);
  const SJson ports = CJsonReader::Parse(denied.szOut)["ports"];
  ASSERT_FALSE(ports.items.empty()) << denied.szOut;
  EXPECT_EQ(ports[0]["name"].szText, "\\\\.\\COM1");
  EXPECT_EQ(ports[0]["state"].szText, "no permission");
}

// Works files are checked without being installed; installed ones are in
// the guide like the built-in works.
TEST_F(ZebTest, WorksCheckListsDefectsAndTheGuideShowsInstalledWorks) {
  // Two string literals joined by the compiler, so the macro has to be a literal itself.
  const std::string szHost = EXAMPLES_WORKS_DIR "/10-host.json";
  const std::map<std::string, std::string> utf8 = {{"LC_ALL", "C.UTF-8"}};
  const SRun good = RunZeb({"works", "check", szHost, EXAMPLES_WORKS_DIR "/20-devices.json"}, utf8);
  EXPECT_EQ(good.iStatus, 0) << good.szErr;
  EXPECT_NE(good.szOut.find("10-host.json: ok, 7 works\n"), std::string::npos) << good.szOut;
  EXPECT_NE(good.szOut.find("20-devices.json: ok, 8 works\n"), std::string::npos) << good.szOut;

  // Defines a work with the name of one in the host file, so there is a defect only when both are
  // checked together.
  const std::string szClash = m_szFolder + "clash.json";
  // The stream is a temporary and is closed at the end of the statement, so the file is complete
  // before zeb reads it.
  std::ofstream(szClash)
      << R"({"works":[{"process":"ZEB_Server","name":"Approval/A5","interface":18,"bRecv":false}]})";
  const SRun bad = RunZeb({"works", "check", szHost, szClash}, utf8);
  // A defect found gives 1; it is kept apart from the 2 for a wrong command line, checked further
  // below.
  EXPECT_EQ(bad.iStatus, 1);
  EXPECT_NE(bad.szOut.find("clash.json: refused, 1 defects\n"
                           "  Work[Approval/A5] Field[] : Work List에서 Name[Approval/A5]가 중복된다.\n"),
            std::string::npos)
      << bad.szOut;
  // Shows that the refusal above came from the pair of files and not from the content of this one.
  EXPECT_EQ(RunZeb({"works", "check", szClash}).iStatus, 0) << "alone it clashes with nothing";
  const SJson json = CJsonReader::Parse(RunZeb({"works", "--json", "check", szHost, szClash}).szOut);
  // The answer has one entry for each file in the order of the command line, so index 1 is the
  // clashing file, which gets the blame.
  ASSERT_EQ(json["files"].items.size(), 2u);
  EXPECT_EQ(json["files"][0]["works"].dNumber, 7);
  EXPECT_EQ(json["files"][0]["accepted"].kind, SJson::Kind::Bool);
  EXPECT_EQ(json["files"][0]["accepted"].dNumber, 1);
  EXPECT_EQ(json["files"][1]["accepted"].dNumber, 0);
  EXPECT_EQ(json["files"][1]["defects"][0]["work"].szText, "Approval/A5");
  EXPECT_EQ(json["files"][1]["defects"][0]["message"].szText, "Work List에서 Name[Approval/A5]가 중복된다.");
  EXPECT_EQ(RunZeb({"works", "check"}).iStatus, 2);

  // Has to stand before the file is copied into the works folder, as the process has works to list
  // after that.
  EXPECT_EQ(RunZeb({"guide", "ZEB_Server"}).szOut, "") << "checking installed nothing";
  ::mkdir((m_szFolder + "works").c_str(), 0700);
  // Installing is nothing more than placing the file in the works folder; the next zeb process
  // picks it up at its start.
  std::ofstream(m_szFolder + "works/10-host.json") << zebtest::ReadText(szHost);
  const SRun guide = RunZeb({"guide", "ZEB_Server", "Approval/A5"}, utf8);
  ASSERT_EQ(guide.iStatus, 0) << guide.szErr;
  // Now the guide knows the work, with the same kind of field table as a built-in one.
  EXPECT_NE(guide.szOut.find("10001  Message Type                            2      2  Char 고정"),
            std::string::npos)
      << guide.szOut;
  EXPECT_NE(guide.szOut.find("'A5' 고정"), std::string::npos);
}

} // namespace
