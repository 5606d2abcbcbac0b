// hostsim: an authorization host on loopback TCP for the module's host
// works, in plain or secure mode, answering each request with the response
// its works files describe and misbehaving on request. Its cryptography is
// OpenSSL's. See README.md.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HostCrypto.h"

namespace {

using namespace hostsim;

const char kUsage[] =
    "usage: hostsim [--port N] [--plain | --secure] [--works DIR] [options]\n"
    "  --port N              port on 127.0.0.1 (default 0: any free one; printed first)\n"
    "  --plain | --secure    without or with the session encryption (default --secure)\n"
    "  --works DIR           *.host files describing the responses (repeatable)\n"
    "  --key PEM --key-id HEX --secret TEXT      the host key (defaults: the test key)\n"
    "  --new-key PEM --new-key-id HEX --new-secret TEXT   a second key, sent by --send-new-key\n"
    "  --count N             end after N connections\n"
    "  --read-timeout MS     how long a request may take (default 5000)\n"
    "  --slow-accept MS      wait before taking each connection\n"
    "  --quiet               print the port only, no record\n"
    "misbehaviour for every request (also 'misbehave ACTION' in a works file):\n"
    "  --silence --close --empty --segments N:GAPMS --oversize N --truncate N --hello-byte HH\n"
    "  --flip-bit --send-new-key --bad-key-block\n";

// The array also holds the string's terminating zero; Header copies just the 8 characters.
constexpr std::uint8_t kHeaderText[] = "VELMORA_";

// The default values mean normal behaviour. Host keeps one set from the command line and lays a
// work's own actions over a copy of it.
struct Misbehaviour {
  bool silence = false;
  bool close = false;
  bool empty = false;
  // Both 0 and 1 send the response in one piece.
  int segments = 0;
  int gapMs = 0;
  // The size to fill up to, not the amount to add. It counts the text in plain mode and the whole
  // frame in secure mode.
  std::size_t oversize = 0;
  std::size_t truncate = 0; // send only this many bytes of the response, then nothing
  // Optional rather than a marker value, because any byte, 0 included, may be asked for.
  std::optional<std::uint8_t> helloByte;
  bool flipBit = false;
  bool sendNewKey = false;
  bool badKeyBlock = false;
};

// One works file. A request belongs to it when it starts with any of the matches, or when a match
// is "*". The response has its escapes resolved on loading, but its ${REQ:...} parts are filled in
// for each request.
struct Work {
  std::string file;
  std::vector<std::string> matches;
  std::string response;
  std::vector<std::string> actions;
};

struct Options {
  int port = 0;
  bool secure = true;
  std::vector<std::string> worksDirs;
  std::string keyPath = HOSTSIM_TEST_KEY;
  std::string keyId = HOSTSIM_KEY_ID;
  std::string secret = HOSTSIM_KEY_SECRET;
  std::string newKeyPath = HOSTSIM_TEST_NEW_KEY;
  std::string newKeyId = "0002";
  std::string newSecret = "NewSecret02";
  // Negative means no limit.
  long count = -1;
  int readTimeoutMs = 5000;
  int slowAcceptMs = 0;
  std::vector<std::string> actions;
};

bool g_quiet = false;

// Flushed after each line, so that a program reading the output through a pipe sees it at once.
void Record(int exchange, const std::string& text) {
  if (g_quiet) return;
  std::printf("[%d] %s\n", exchange, text.c_str());
  std::fflush(stdout);
}

// What may be a card number: a run of 13 to 19 digits that passes the Luhn
// check or stands before a track's "=" separator. The record keeps its first
// six digits only; amounts and dates stay readable.
constexpr std::size_t kCardNumberMinDigits = 13;
constexpr std::size_t kCardNumberMaxDigits = 19;
constexpr std::size_t kShownCardDigits = 6;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

// Counts from the right and doubles every second digit, taking 9 off results above 9: 8 becomes
// 16, then 7. For "18" the sum is 8 + 2 = 10, which passes. The input must hold digits only.
bool PassesLuhn(const std::uint8_t* digits, std::size_t n) {
  int sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    int d = digits[n - 1 - i] - '0';
    if (i % 2 == 1) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    sum += d;
  }
  return sum % 10 == 0;
}

// The range from at up to end must be a complete run of digits. A following "=" is enough by
// itself; otherwise the Luhn check decides.
bool MayBeCardNumber(const Bytes& bytes, std::size_t at, std::size_t end) {
  const std::size_t n = end - at;
  if (n < kCardNumberMinDigits || n > kCardNumberMaxDigits) return false;
  return (end < bytes.size() && bytes[end] == '=') || PassesLuhn(bytes.data() + at, n);
}

// Works on its own copy, so the bytes actually sent or matched stay as they are. Runs are taken
// whole: 20 digits in a row are too long and remain readable, even if a part of them would pass.
Bytes MaskedCardNumbers(Bytes bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t end = at;
    while (end < bytes.size() && IsDigit(bytes[end])) ++end;
    // A 16-digit number keeps 6 digits and gets 10 stars. The minimum of 13 digits guarantees that
    // the masked part starts inside the run.
    if (MayBeCardNumber(bytes, at, end))
      std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(at + kShownCardDigits),
                bytes.begin() + static_cast<std::ptrdiff_t>(end), '*');
    // With no digit at this place, move on by one; otherwise jump behind the run, so that its tail
    // is not tested as a number of its own.
    at = end == at ? at + 1 : end;
  }
  return bytes;
}

// Masking comes before escaping, since it looks for plain digits. The backslash is escaped as \x5C
// too, so an escape in the record cannot be confused with the same characters in the data.
std::string Shown(const Bytes& shown) {
  const Bytes bytes = MaskedCardNumbers(shown);
  std::string out;
  for (std::uint8_t c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out;
}

// Two digits per byte with a space between them, as in "01 00 A5"; zero bytes give an empty
// string.
std::string HexBytes(const std::uint8_t* p, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, i ? " %02X" : "%02X", p[i]);
    out += hex;
  }
  return out;
}

// ---- Works files ----

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    // Past the known letters, the character stands for itself, so a doubled backslash gives one.
    const char c = text[++i];
    if (c == 'r')
      out += '\r';
    else if (c == 'n')
      out += '\n';
    else if (c == 't')
      out += '\t';
    else if (c == 'x' && i + 2 < text.size() + 1) {
      // "\x1C" gives the byte 28. At the end of the text a single digit is accepted as well: "\x4"
      // gives 4.
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else
      out += c;
  }
  return out;
}

// ${REQ:offset,length}: characters of the request.
std::string Expand(const std::string& text, const Bytes& request) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find("${REQ:", at);
    if (open == std::string::npos) {
      out += text.substr(at);
      break;
    }
    // Without a closing brace the rest of the text is copied as it stands.
    const std::size_t close = text.find('}', open);
    if (close == std::string::npos) {
      out += text.substr(at);
      break;
    }
    out += text.substr(at, open - at);
    std::size_t offset = 0, length = 0;
    // The 6 skips "${REQ:". For the request "ABCDEFGH", ${REQ:4,3} gives "EFG". Numbers that
    // cannot be read stay 0, and the placeholder then yields nothing.
    std::sscanf(text.c_str() + open + 6, "%zu,%zu", &offset, &length);
    // Places behind the end of the request become spaces, so the field keeps its width when the
    // request is short.
    for (std::size_t i = offset; i < offset + length; ++i)
      out += i < request.size() ? static_cast<char>(request[i]) : ' ';
    at = close + 1;
  }
  return out;
}

// The first space separates the word from its value, and later spaces belong to the value. "match"
// and "misbehave" lines add up, while a later "response" replaces an earlier one.
bool ReadWorksFile(const std::string& path, Work& work, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  work.file = std::filesystem::path(path).filename().string();
  std::string line;
  // Skipped lines are counted too, so the number in the error message is the one an editor shows.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (word == "match")
      work.matches.push_back(Unescape(rest));
    else if (word == "response")
      work.response = Unescape(rest);
    else if (word == "misbehave")
      work.actions.push_back(rest);
    else {
      error = path + ":" + std::to_string(number) + ": unknown line";
      return false;
    }
  }
  return true;
}

// One unreadable folder or file makes the whole load fail. With no folders the list is empty, and
// each request then ends with "no work matches".
std::optional<std::vector<Work>> ReadWorks(const std::vector<std::string>& dirs, std::string& error) {
  std::vector<Work> works;
  for (const std::string& dir : dirs) {
    std::vector<std::string> paths;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
      if (entry.path().extension() == ".host") paths.push_back(entry.path().string());
    if (ec) {
      error = "cannot read folder " + dir;
      return std::nullopt;
    }
    // The directory gives its entries in no fixed order, and FindWork takes the first match, so
    // sorting makes the choice repeatable: folders in the order given, then files by path.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths) {
      Work work;
      if (!ReadWorksFile(path, work, error)) return std::nullopt;
      works.push_back(work);
    }
  }
  return works;
}

// The first match wins, so a "*" hides the works that come after it. The pointer leads into the
// given vector and holds as long as that vector is not changed.
const Work* FindWork(const std::vector<Work>& works, const Bytes& request) {
  const std::string text(request.begin(), request.end());
  for (const Work& work : works)
    for (const std::string& match : work.matches)
      if (match == "*" || text.starts_with(match)) return &work;
  return nullptr;
}

// One action word and its argument onto the misbehaviour.
bool ApplyAction(const std::string& action, Misbehaviour& m) {
  // Accepts "segments 3:100" and "segments=3:100" alike.
  const std::size_t space = action.find_first_of(" =");
  const std::string word = action.substr(0, space);
  const std::string arg = space == std::string::npos ? "" : action.substr(space + 1);
  if (word == "silence")
    m.silence = true;
  else if (word == "close")
    m.close = true;
  else if (word == "empty")
    m.empty = true;
  else if (word == "segments") {
    // The gap may be left out: "3" sets three segments and leaves gapMs as it was.
    if (std::sscanf(arg.c_str(), "%d:%d", &m.segments, &m.gapMs) < 1 || m.segments < 1) return false;
  } else if (word == "oversize")
    m.oversize = std::strtoul(arg.c_str(), nullptr, 10);
  else if (word == "truncate")
    m.truncate = std::strtoul(arg.c_str(), nullptr, 10);
  else if (word == "hello-byte")
    m.helloByte = static_cast<std::uint8_t>(std::strtoul(arg.c_str(), nullptr, 16));
  else if (word == "flip-bit")
    m.flipBit = true;
  else if (word == "send-new-key")
    m.sendNewKey = true;
  else if (word == "bad-key-block")
    m.badKeyBlock = true;
  else
    return false;
  return true;
}

// ---- Connection ----

class Connection {
public:
  // Takes over the descriptor, and the destructor closes it, so the end of Serve is also the end
  // of the connection.
  Connection(int fd, int exchange, int readTimeoutMs)
      : fd_(fd), exchange_(exchange), timeoutMs_(readTimeoutMs) {}
  ~Connection() { ::close(fd_); }

  // Exactly n bytes, or fewer when the client closes or the time runs out.
  Bytes Read(std::size_t n) {
    Bytes out;
    // One deadline for the whole read: a client sending single bytes does not get more time with
    // each of them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    while (out.size() < n) {
      std::uint8_t buffer[4096];
      // Asking for no more than is missing leaves the bytes of the next message in the socket for
      // the next Read.
      const long got = ReadSome(buffer, std::min(sizeof buffer, n - out.size()), deadline);
      if (got <= 0) break;
      out.insert(out.end(), buffer, buffer + got);
    }
    return out;
  }

  // A plain request: up to a CR, or what came before a quiet gap.
  Bytes ReadPlain() {
    Bytes out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs_);
    for (;;) {
      std::uint8_t buffer[4096];
      // The first byte may take the full timeout; after it, 200 ms of quiet end the request. The
      // overall deadline still applies, because the earlier of the two is used.
      const auto gap =
          std::chrono::steady_clock::now() + std::chrono::milliseconds(out.empty() ? timeoutMs_ : 200);
      const long got = ReadSome(buffer, sizeof buffer, std::min(deadline, gap));
      if (got <= 0) break;
      out.insert(out.end(), buffer, buffer + got);
      // Bytes that arrived behind the CR in the same piece stay in the result.
      if (std::find(out.begin(), out.end(), '\r') != out.end()) break;
    }
    return out;
  }

  // Cuts first and splits afterwards, so the segments share what truncation has left. A truncate
  // value at or above the response size changes nothing.
  void Write(Bytes bytes, const Misbehaviour& m) {
    if (m.truncate > 0 && m.truncate < bytes.size()) {
      bytes.resize(m.truncate);
      Record(exchange_, "misbehaves: only " + std::to_string(m.truncate) + " bytes of the response");
    }
    if (m.segments <= 1) {
      WriteAll(bytes.data(), bytes.size());
      return;
    }
    // Rounded up, so there are never more pieces than asked for: 10 bytes in 3 segments go out as
    // 4, 4 and 2. Short data may need fewer: 5 bytes in 4 segments give 2, 2 and 1.
    const std::size_t piece = (bytes.size() + m.segments - 1) / m.segments;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
      if (at > 0) std::this_thread::sleep_for(std::chrono::milliseconds(m.gapMs));
      WriteAll(bytes.data() + at, std::min(piece, bytes.size() - at));
      Record(exchange_, "segment of " + std::to_string(std::min(piece, bytes.size() - at)) + " bytes");
    }
  }

  // Stays until the client closes its side.
  void WaitForClose() {
    // Whatever still arrives is thrown away. Leaving the close to the client lets it read the
    // response before the connection goes; the limit of 60 seconds keeps a client that never
    // closes from holding up the host.
    std::uint8_t buffer[256];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(60000);
    while (ReadSome(buffer, sizeof buffer, deadline) > 0) {
    }
  }

  // The client sees the end of the stream, while its own direction stays open for WaitForClose.
  void ShutdownWrite() { ::shutdown(fd_, SHUT_WR); }

private:
  // Gives the number of bytes, 0 when the time is up or the client has closed, and a negative
  // value on a receive error. The callers stop on all but the first.
  long ReadSome(std::uint8_t* buffer, std::size_t size, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd entry{fd_, POLLIN, 0};
      // A deadline already passed becomes 0, because a negative timeout would make poll wait
      // without end.
      const int ready = ::poll(&entry, 1, static_cast<int>(std::max<long long>(0, left.count())));
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return 0;
      const ssize_t got = ::recv(fd_, buffer, size, 0);
      if (got < 0 && errno == EINTR) continue;
      return got;
    }
  }

  // send may take only part of the data, hence the loop. If the client has gone the rest is
  // dropped silently, and MSG_NOSIGNAL keeps that from raising SIGPIPE.
  void WriteAll(const std::uint8_t* p, std::size_t n) {
    while (n > 0) {
      const ssize_t sent = ::send(fd_, p, n, MSG_NOSIGNAL);
      if (sent < 0 && errno == EINTR) continue;
      if (sent <= 0) return;
      p += sent;
      n -= static_cast<std::size_t>(sent);
    }
  }

  int fd_;
  int exchange_;
  int timeoutMs_;
};

// ---- The host ----

class Host {
public:
  // Keeps a reference to the options, which must therefore outlive the host. The results of
  // ApplyAction are not looked at, because main has tried the same actions before.
  Host(const Options& options, std::vector<Work> works, HostKey key, std::optional<HostKey> newKey)
      : options_(options), works_(std::move(works)), key_(std::move(key)), newKey_(std::move(newKey)) {
    for (const std::string& action : options.actions) ApplyAction(action, global_);
  }

  // Takes over the descriptor and returns when the exchange is over, so clients are served one
  // after another.
  void Serve(int fd, int exchange) {
    Connection connection(fd, exchange, options_.readTimeoutMs);
    Record(exchange, "connection");
    if (options_.secure)
      ServeSecure(connection, exchange);
    else
      ServePlain(connection, exchange);
    Record(exchange, "closed");
  }

private:
  // Works on a copy, so a work's actions end with its request. Without a work only the command
  // line's actions apply.
  Misbehaviour For(const Work* work) const {
    Misbehaviour m = global_;
    if (work != nullptr)
      for (const std::string& action : work->actions) ApplyAction(action, m);
    return m;
  }

  // The response text of a request, or nothing (recorded) when no work
  // matches.
  std::optional<Bytes> Answer(int exchange, const Bytes& request, const Work*& work) {
    // Handed back to the caller, who needs it for the work's misbehaviour; it is null when nothing
    // matches.
    work = FindWork(works_, request);
    if (work == nullptr) {
      Record(exchange, "no work matches");
      return std::nullopt;
    }
    Record(exchange, "work " + work->file);
    const std::string text = Expand(work->response, request);
    return Bytes(text.begin(), text.end());
  }

  // Whether the misbehaviour ends the exchange before a response.
  bool EndsEarly(Connection& connection, int exchange, const Misbehaviour& m) {
    // When several of these are set, the first in this order decides: silence, close, empty.
    if (m.silence) {
      Record(exchange, "misbehaves: silence");
      connection.WaitForClose();
      return true;
    }
    if (m.close) {
      Record(exchange, "misbehaves: close");
      // No waiting here: the caller returns, and the Connection's destructor closes at once.
      return true;
    }
    if (m.empty) {
      Record(exchange, "misbehaves: empty response");
      connection.ShutdownWrite();
      connection.WaitForClose();
      return true;
    }
    return false;
  }

  // Reads, answers, then waits for the client to close. An oversize of 10 turns "ABC" and a CR
  // into "ABC", six X and the CR; a larger response is left as it is.
  void ServePlain(Connection& connection, int exchange) {
    const Bytes request = connection.ReadPlain();
    Record(exchange, "request " + std::to_string(request.size()) + " bytes: " + Shown(request));
    const Work* work = nullptr;
    std::optional<Bytes> response = Answer(exchange, request, work);
    const Misbehaviour m = For(work);
    if (!response || EndsEarly(connection, exchange, m)) return;
    // Filler before the text's last byte, so that the end comes last.
    if (m.oversize > response->size())
      response->insert(response->end() - (response->empty() ? 0 : 1), m.oversize - response->size(), 'X');
    Record(exchange, "response " + std::to_string(response->size()) + " bytes: " + Shown(*response));
    connection.Write(*response, m);
    connection.WaitForClose();
  }

  // Compares two bytes, so id must point at that many. If both keys have the same identifier, the
  // first one is used.
  const HostKey* KeyById(const std::uint8_t* id) const {
    if (std::memcmp(id, key_.id.data(), 2) == 0) return &key_;
    if (newKey_ && std::memcmp(id, newKey_->id.data(), 2) == 0) return &*newKey_;
    return nullptr;
  }

  // Sixteen bytes: four zeros, the eight characters, four zeros. OpenBody skips the same number at
  // the front of a request.
  Bytes Header() const {
    Bytes header(16, 0);
    std::memcpy(header.data() + 4, kHeaderText, 8);
    return header;
  }

  // The key block of a server hello: the new key's id, modulus, exponent
  // and secret, each with its length; a bad one has a secret of 16 bytes or
  // more, one more than the key record holds.
  Bytes KeyBlock(bool bad) const {
    Bytes modulus, exponent;
    PublicNumbers(*newKey_, modulus, exponent);
    std::string secret = newKey_->secret;
    // An 11-character secret gets five x, which makes 16. One that is already that long goes out
    // unchanged.
    if (bad && secret.size() < 16) secret.append(16 - secret.size(), 'x');
    Bytes block(newKey_->id.begin(), newKey_->id.end());
    // Each length takes one byte, so a modulus of 128 bytes is announced as 0x80.
    block.push_back(static_cast<std::uint8_t>(modulus.size()));
    block.insert(block.end(), modulus.begin(), modulus.end());
    block.push_back(static_cast<std::uint8_t>(exponent.size()));
    block.insert(block.end(), exponent.begin(), exponent.end());
    block.push_back(static_cast<std::uint8_t>(secret.size()));
    block.insert(block.end(), secret.begin(), secret.end());
    return block;
  }

  // Client hello in, server hello out: the session keys, or nothing
  // (recorded) when the hello is not one.
  std::optional<SessionKeys> Handshake(Connection& connection, int exchange) {
    // The 165 bytes are a 3-byte head, 32 random bytes, the 2-byte key identifier and a 128-byte
    // RSA block. The head's last byte, 0xA5, is 165 again.
    const Bytes hello = connection.Read(165);
    if (hello.size() != 165 || hello[0] != 0x01 || hello[1] != 0x00 || hello[2] != 0xA5) {
      Record(exchange, "bad client hello: " + HexBytes(hello.data(), std::min<std::size_t>(hello.size(), 8)));
      return std::nullopt;
    }
    Record(exchange, "client hello key id " + HexBytes(hello.data() + 35, 2));
    const HostKey* key = KeyById(hello.data() + 35);
    // An unknown key identifier and a block that fails to decrypt end the same way. Past the check
    // below, key is therefore not null.
    const std::optional<Bytes> clientSecret =
        key ? DecryptClientSecret(*key, hello.data() + 37, 128) : std::nullopt;
    if (!clientSecret) {
      Record(exchange, "client secret does not decrypt");
      return std::nullopt;
    }
    const Bytes clientRandom(hello.begin() + 3, hello.begin() + 35);
    const Bytes serverRandom = RandomBytes(32);
    const SessionKeys keys = DeriveKeys(key->secret, *clientSecret, clientRandom, serverRandom);

    // Only the command line's actions count during the handshake: the request that would select a
    // work has not been read yet.
    Bytes serverHello{global_.helloByte.value_or(0x02), 0, 0};
    serverHello.insert(serverHello.end(), serverRandom.begin(), serverRandom.end());
    if (global_.sendNewKey || global_.badKeyBlock) {
      // The key block travels like any message, sealed with the session keys just derived. The
      // client can compute them from the server random that stands in front of it.
      const Bytes sealed = SealBody(keys, Header(), KeyBlock(global_.badKeyBlock));
      serverHello.insert(serverHello.end(), sealed.begin(), sealed.end());
      Record(exchange, std::string("server hello with ") + (global_.badKeyBlock ? "an invalid" : "a new") +
                           " key block");
    }
    // Has to follow the last insertion, because it writes the final size. Without a key block that
    // is 3 + 32 = 35 bytes.
    PutLength(serverHello);
    // An empty Misbehaviour keeps truncation and segments away from the hello; they apply to
    // responses.
    connection.Write(serverHello, Misbehaviour{});
    Record(exchange, "server hello " + std::to_string(serverHello.size()) + " bytes, first byte " +
                         HexBytes(serverHello.data(), 1));
    return keys;
  }

  // The protected request's text, or nothing (recorded).
  std::optional<Bytes> ReadRequest(Connection& connection, int exchange, const SessionKeys& keys) {
    const Bytes head = connection.Read(3);
    if (head.size() != 3) {
      Record(exchange, "no request");
      return std::nullopt;
    }
    // High byte first: 02 10 is 0x0210, so 528 bytes are read after the head. If fewer arrive, the
    // body is left to OpenBody to refuse.
    const std::size_t cipherLength = static_cast<std::size_t>(head[1]) << 8 | head[2];
    const Bytes cipher = connection.Read(cipherLength);
    Record(exchange,
           "frame " + HexBytes(head.data(), 3) + " (" + std::to_string(3 + cipher.size()) + " bytes)");
    std::optional<Bytes> request = OpenBody(keys, cipher);
    if (!request) Record(exchange, "request does not decrypt");
    return request;
  }

  // Bytes 1 and 2: the length of the whole message.
  static void PutLength(Bytes& message) {
    // A size of 300 is 0x012C and is stored as 01 2C.
    message[1] = static_cast<std::uint8_t>(message.size() >> 8);
    message[2] = static_cast<std::uint8_t>(message.size());
  }

  // Each step needs the one before: without session keys no request is read, and without a
  // readable request nothing is answered. The failing step has then made its own record, and the
  // connection closes.
  void ServeSecure(Connection& connection, int exchange) {
    const std::optional<SessionKeys> keys = Handshake(connection, exchange);
    const std::optional<Bytes> request = keys ? ReadRequest(connection, exchange, *keys) : std::nullopt;
    if (!request) return;
    Record(exchange, "request " + std::to_string(request->size()) + " bytes: " + Shown(*request));
    const Work* work = nullptr;
    const std::optional<Bytes> text = Answer(exchange, *request, work);
    const Misbehaviour m = For(work);
    if (!text || EndsEarly(connection, exchange, m)) return;

    Bytes frame{0x84, 0, 0};
    const Bytes sealed = SealBody(*keys, Header(), *text);
    frame.insert(frame.end(), sealed.begin(), sealed.end());
    // Index 3 is the first byte of the cipher text. The change comes after sealing, so the digest
    // no longer fits what the client decrypts.
    if (m.flipBit) {
      frame[3] ^= 0x01;
      Record(exchange, "misbehaves: flipped cipher bit");
    }
    // The filler stands behind the cipher text and is not encrypted. The length is written
    // afterwards and so includes it.
    if (m.oversize > frame.size()) frame.resize(m.oversize, 'X');
    PutLength(frame);
    Record(exchange, "response " + std::to_string(text->size()) + " bytes: " + Shown(*text) +
                         " in a frame of " + std::to_string(frame.size()) + " bytes");
    connection.Write(frame, m);
    connection.WaitForClose();
  }

  // Refers to main's object, not to a copy.
  const Options& options_;
  std::vector<Work> works_;
  HostKey key_;
  std::optional<HostKey> newKey_; // always loaded
  Misbehaviour global_;
};

// Moves i onto the value, so the loop in ParseOptions does not take it for an option. False when
// the command line ends first.
bool TakeValue(int argc, char** argv, int& i, std::string& value) {
  if (i + 1 >= argc) return false;
  value = argv[++i];
  return true;
}

// An unknown option or a missing value gives false, and main prints the usage. A repeated single
// setting takes the last value, while --works and the actions add up.
bool ParseOptions(int argc, char** argv, Options& options) {
  static const char* const kActions[] = {"--silence",  "--close",        "--empty",
                                         "--flip-bit", "--send-new-key", "--bad-key-block"};
  // These are stored without the dashes and with their value, so "--segments 3:100" becomes
  // "segments 3:100", the same form as in a works file. ApplyAction judges the value later.
  static const char* const kActionsWithValue[] = {"--segments", "--oversize", "--truncate", "--hello-byte"};
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    std::string value;
    // Converts to the type of the target, int or long. Text that is not a number counts as 0.
    const auto number = [&](auto& out) {
      if (!TakeValue(argc, argv, i, value)) return false;
      out = static_cast<std::remove_reference_t<decltype(out)>>(std::strtol(value.c_str(), nullptr, 10));
      return true;
    };
    bool ok = true;
    if (arg == "--plain")
      options.secure = false;
    else if (arg == "--secure")
      options.secure = true;
    else if (arg == "--quiet")
      g_quiet = true;
    else if (arg == "--port")
      ok = number(options.port);
    else if (arg == "--count")
      ok = number(options.count);
    else if (arg == "--read-timeout")
      ok = number(options.readTimeoutMs);
    else if (arg == "--slow-accept")
      ok = number(options.slowAcceptMs);
    else if (arg == "--works")
      ok = TakeValue(argc, argv, i, value) && (options.worksDirs.push_back(value), true);
    else if (arg == "--key")
      ok = TakeValue(argc, argv, i, options.keyPath);
    else if (arg == "--key-id")
      ok = TakeValue(argc, argv, i, options.keyId);
    else if (arg == "--secret")
      ok = TakeValue(argc, argv, i, options.secret);
    else if (arg == "--new-key")
      ok = TakeValue(argc, argv, i, options.newKeyPath);
    else if (arg == "--new-key-id")
      ok = TakeValue(argc, argv, i, options.newKeyId);
    else if (arg == "--new-secret")
      ok = TakeValue(argc, argv, i, options.newSecret);
    else if (std::find_if(std::begin(kActions), std::end(kActions),
                          [&](const char* a) { return arg == a; }) != std::end(kActions))
      options.actions.push_back(arg.substr(2));
    else if (std::find_if(std::begin(kActionsWithValue), std::end(kActionsWithValue),
                          [&](const char* a) { return arg == a; }) != std::end(kActionsWithValue))
      ok = TakeValue(argc, argv, i, value) && (options.actions.push_back(arg.substr(2) + " " + value), true);
    else
      ok = false;
    if (!ok) return false;
  }
  return true;
}

int ListenOn(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // SO_REUSEADDR lets a restarted host take the same port while old connections still linger in
  // TIME_WAIT.
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  // Only programs on the same machine can connect.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(fd, 16) != 0)
    return -1;
  return fd;
}

// Asks the socket rather than the options, because with port 0 the system has picked the number.
int BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

} // namespace

// Checks all input before opening the port. Problems with options, works files or keys end with 2,
// socket errors with 1.
int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string error;
  std::optional<std::vector<Work>> works = ReadWorks(options.worksDirs, error);
  std::optional<HostKey> key;
  // Each step runs only if the one before succeeded, so error holds the reason of the first
  // failure when it is printed.
  if (works && LoadProviders(error)) key = LoadHostKey(options.keyPath, options.keyId, options.secret, error);
  std::optional<HostKey> newKey;
  if (key) newKey = LoadHostKey(options.newKeyPath, options.newKeyId, options.newSecret, error);
  if (!key || !newKey) {
    std::fprintf(stderr, "hostsim: %s\n", error.c_str());
    return 2;
  }
  for (const std::string& action : options.actions) {
    // A trial on a throwaway object: a bad action is reported here, before the host starts.
    Misbehaviour check;
    if (!ApplyAction(action, check)) {
      std::fprintf(stderr, "hostsim: bad action %s\n", action.c_str());
      return 2;
    }
  }
  const int listener = ListenOn(options.port);
  if (listener < 0) {
    std::fprintf(stderr, "hostsim: cannot listen on port %d: %s\n", options.port, std::strerror(errno));
    return 1;
  }
  // Printed once the socket is listening, so whoever reads this line can connect straight away.
  // The flush is needed because output to a pipe is buffered.
  std::printf("%d\n", BoundPort(listener));
  std::fflush(stdout);
  ::signal(SIGPIPE, SIG_IGN);

  Host host(options, std::move(*works), std::move(*key), std::move(newKey));
  // A negative count runs until an error; a count of 0 ends without taking a connection.
  for (int exchange = 1; options.count < 0 || exchange <= options.count; ++exchange) {
    // The system completes connections to a listening socket by itself, so during this wait a
    // client is already connected but gets no answer.
    if (options.slowAcceptMs > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(options.slowAcceptMs));
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0 && errno == EINTR) continue;
    if (fd < 0) return 1;
    host.Serve(fd, exchange);
  }
  ::close(listener);
  return 0;
}
