/*
 * Turns rule text into stored rules and, for each exchange, into a Plan of how the simulator
 * behaves. AddRuleLine, LoadFile, AddAction and AddBuiltInTriggers all add to m_rules, with
 * ParseAction checking each action, so no rule text is parsed while an exchange runs.
 * PlanForEnquiry and PlanForRequest then start from a default Plan, walk m_rules in the order
 * added and let Apply write the actions of each matching rule into it. A later rule therefore
 * overrides an earlier one, which makes the order of the adding calls matter.
 */
#include "Scenario.h"

#include <cstdlib>
#include <fstream>

#include "System.h"

namespace catsim {

// The header declares this enum with its int type but no values, which is enough for Action to
// hold one. A new kind needs a row in kActions and a case in Apply, and IsEnquiryAction must list
// it if it concerns the enquiry.
enum class Scenario::ActionKind : int {
  Code,
  Set,
  Respond,
  Ack,
  Nak,
  Eot,
  Dle,
  DleMessage,
  Silence,
  BadLrc,
  Noise,
  EtxInside,
  Trickle,
  HangUp,
  NoEot,
  Delay,
  EnquiryNak,
  EnquirySilence,
};

namespace {

// The argument shapes ParseAction checks. Pairs wants at least one key=value word, HexBytes takes
// its digits from one or more plain words, and the Optional shapes also accept no argument.
enum class Argument { None, Number, OptionalNumber, Text, OptionalText, Pairs, HexBytes };

struct ActionRow {
  const char* szName;
  Scenario::ActionKind kind;
  Argument argument;
};

using Kind = Scenario::ActionKind;

const ActionRow kActions[] = {
    {"code", Kind::Code, Argument::Text},
    {"set", Kind::Set, Argument::Pairs},
    {"respond", Kind::Respond, Argument::None},
    {"ack", Kind::Ack, Argument::None},
    {"nak", Kind::Nak, Argument::None},
    {"eot", Kind::Eot, Argument::None},
    {"dle", Kind::Dle, Argument::None},
    {"dle-message", Kind::DleMessage, Argument::OptionalText},
    {"silence", Kind::Silence, Argument::None},
    {"bad-lrc", Kind::BadLrc, Argument::Number},
    {"noise", Kind::Noise, Argument::HexBytes},
    {"etx-inside", Kind::EtxInside, Argument::None},
    {"trickle", Kind::Trickle, Argument::Number},
    {"hangup", Kind::HangUp, Argument::OptionalNumber},
    {"no-eot", Kind::NoEot, Argument::None},
    {"delay", Kind::Delay, Argument::Number},
    {"enq-nak", Kind::EnquiryNak, Argument::None},
    {"enq-silence", Kind::EnquirySilence, Argument::None},
};

// Request values that always get one answer, so that a POS developer can
// walk the error paths without a scenario file.
constexpr const char* kBuiltInTriggers[] = {
    "amount=1004 : code 8035; set Display=\"한도초과 - 카드사에 문의하세요\"",
    "amount=1005 : dle-message \"고객이 거래를 취소하였습니다\"",
    "amount=1006 : dle",
    "amount=1007 : silence",
    "amount=1008 : eot",
    "amount=1009 : nak",
    "amount=1010 : bad-lrc 1",
    "amount=1011 : bad-lrc 4",
    // A PIN kind without encryption comes back as the digits entered.
    "\"PIN Kind\"=1 : set \"PIN Block\"=1234567890123",
    "\"PIN Kind\"=2 : set \"PIN Block\"=01012345678",
    "\"PIN Kind\"=4 : set \"PIN Block\"=1234",
};

// Splits at every separator that stands outside double quotes.
std::vector<std::string> SplitOutsideQuotes(const std::string& szText, char cSeparator) {
  // Starts with one part, so empty text yields one empty part and a;;b yields three. Quotes stay
  // in the parts because SplitWords still needs them afterwards.
  std::vector<std::string> parts(1);
  bool bQuoted = false;
  for (char c : szText) {
    if (c == '"') bQuoted = !bQuoted;
    if (c == cSeparator && !bQuoted)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// Carriage returns count as blanks, so a line from a file with CRLF endings parses like any other.
std::string Trimmed(const std::string& szText) {
  std::size_t nFirst = szText.find_first_not_of(" \t\r\n");
  if (nFirst == std::string::npos) return "";
  return szText.substr(nFirst, szText.find_last_not_of(" \t\r\n") - nFirst + 1);
}

// Accepts 0 to 86400000 with nothing after the digits, so "12x" fails. On overflow strtol returns
// the largest or smallest long, which the range check rejects as well. Refusing negative input
// leaves -1 free for ParseAction to mark a missing number.
std::optional<int> NumberOf(const std::string& szText) {
  if (szText.empty()) return std::nullopt;
  char* pEnd = nullptr;
  long iValue = std::strtol(szText.c_str(), &pEnd, 10);
  if (*pEnd != '\0' || iValue < 0 || iValue > 86400000) return std::nullopt;
  return static_cast<int>(iValue);
}

// Joins the words before pairing digits, so 02 41 and 0241 both give the bytes 02 and 41; only the
// total digit count must be even. It reads the keys alone, which is why ParseAction also rules out
// key=value words.
std::optional<Bytes> HexOf(const std::vector<Word>& args) {
  std::string szHex;
  for (const Word& word : args) szHex += word.szKey;
  if (szHex.empty() || szHex.size() % 2 != 0) return std::nullopt;
  Bytes bytes;
  for (std::size_t i = 0; i < szHex.size(); i += 2) {
    char* pEnd = nullptr;
    std::string szPair = szHex.substr(i, 2);
    long iByte = std::strtol(szPair.c_str(), &pEnd, 16);
    if (*pEnd != '\0') return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(iByte));
  }
  return bytes;
}

// Splits 'a=b "c d"=e f' into words; quotes group spaces. False on an
// unclosed quote.
bool SplitWords(const std::string& szText, std::vector<Word>& words) {
  bool bQuoted = false, bInWord = false;
  for (char c : szText) {
    if (c == '"') {
      bQuoted = !bQuoted;
      // A quote opens a word by itself, so "" counts as one empty word and not as none.
      if (!bInWord) words.emplace_back();
      bInWord = true;
      continue;
    }
    if (!bQuoted && (c == ' ' || c == '\t')) {
      bInWord = false;
      continue;
    }
    if (!bInWord) words.emplace_back();
    bInWord = true;
    Word& word = words.back();
    // Only the first unquoted = divides a word: a=b=c has the key a and the value b=c.
    if (c == '=' && !bQuoted && !word.bPair)
      word.bPair = true;
    else
      (word.bPair ? word.szValue : word.szKey) += c;
  }
  // Conversion waits until the text is split and covers the whole vector, so callers pass in an
  // empty one.
  for (Word& word : words) {
    word.szKey = ToLineCharset(word.szKey);
    word.szValue = ToLineCharset(word.szValue);
  }
  return !bQuoted;
}

} // namespace

// Finds the name in kActions, checks args against that row's shape and fills the matching member
// of action. After a failure action may be partly filled, so callers must drop it.
bool Scenario::ParseAction(const std::string& szName, const std::vector<Word>& args, Action& action,
                           std::string& szError) {
  const ActionRow* pRow = nullptr;
  for (const ActionRow& row : kActions)
    if (szName == row.szName) pRow = &row;
  if (pRow == nullptr) {
    szError = "unknown action \"" + szName + "\"";
    return false;
  }
  action.kind = pRow->kind;
  bool bPlainArgs = true;
  for (const Word& word : args) bPlainArgs = bPlainArgs && !word.bPair;
  std::size_t nArgs = args.size();
  bool bOk = false;
  switch (pRow->argument) {
  case Argument::None:
    bOk = nArgs == 0;
    break;
  case Argument::Number:
  case Argument::OptionalNumber:
    if (nArgs == 0) {
      bOk = pRow->argument == Argument::OptionalNumber;
      // -1 means no number was given, which for hangup selects half the frame. A Number action
      // also passes here, but bOk is false and the action is refused.
      action.iNumber = -1;
    } else if (nArgs == 1 && bPlainArgs) {
      std::optional<int> iNumber = NumberOf(args[0].szKey);
      bOk = iNumber.has_value();
      action.iNumber = iNumber.value_or(0);
    }
    break;
  case Argument::Text:
  case Argument::OptionalText:
    bOk = (nArgs == 1 && bPlainArgs) || (nArgs == 0 && pRow->argument == Argument::OptionalText);
    if (nArgs == 1) action.szText = args[0].szKey;
    break;
  case Argument::Pairs:
    bOk = nArgs > 0;
    for (const Word& word : args) bOk = bOk && word.bPair;
    action.pairs = args;
    break;
  case Argument::HexBytes:
    if (std::optional<Bytes> bytes = HexOf(args); bytes && bPlainArgs) {
      action.bytes = *bytes;
      bOk = true;
    }
    break;
  }
  if (!bOk) szError = "wrong arguments for \"" + szName + "\"";
  return bOk;
}

// Stores the rule only once the whole line has parsed, so a bad line adds nothing. For example,
// "amount=1004,1005 : nak; delay 200" gives one condition with two values, and two actions.
bool Scenario::AddRuleLine(const std::string& szLine, std::string& szError) {
  std::vector<std::string> halves = SplitOutsideQuotes(szLine, ':');
  if (halves.size() != 2) {
    szError = "a rule is \"SELECTOR : ACTION; ACTION\"";
    return false;
  }
  Rule rule;
  std::vector<Word> selector;
  if (!SplitWords(halves[0], selector)) {
    szError = "unclosed quote";
    return false;
  }
  // A lone * leaves the rule without conditions, and such a rule matches every exchange.
  bool bAll = selector.size() == 1 && !selector[0].bPair && selector[0].szKey == "*";
  for (const Word& word : bAll ? std::vector<Word>{} : selector) {
    if (!word.bPair || word.szKey.empty()) {
      szError = "a selector is \"*\" or words KEY=VALUE";
      return false;
    }
    Condition condition{word.szKey == "amount" ? "Transaction Amount" : word.szKey, {}};
    for (const std::string& szValue : SplitOutsideQuotes(word.szValue, ','))
      condition.values.push_back(szValue);
    rule.conditions.push_back(condition);
  }
  // An empty selector would otherwise also end up without conditions and act like *.
  if (selector.empty()) {
    szError = "empty selector (\"*\" selects every exchange)";
    return false;
  }
  for (const std::string& szActionText : SplitOutsideQuotes(halves[1], ';')) {
    std::vector<Word> words;
    if (!SplitWords(szActionText, words)) {
      szError = "unclosed quote";
      return false;
    }
    // Skipping empty parts allows a semicolon after the last action.
    if (words.empty()) continue;
    Action action;
    std::vector<Word> args(words.begin() + 1, words.end());
    if (!ParseAction(words[0].szKey, args, action, szError)) return false;
    rule.actions.push_back(action);
  }
  m_rules.push_back(rule);
  return true;
}

// Stops at the first bad line, but rules from the lines above it stay in m_rules. Blank and
// comment lines are counted too, so the reported number is the line's place in the file.
bool Scenario::LoadFile(const std::string& szPath, std::string& szError) {
  std::ifstream in(szPath);
  if (!in) {
    szError = szPath + ": cannot be read";
    return false;
  }
  int iLine = 0;
  for (std::string szLine; std::getline(in, szLine);) {
    ++iLine;
    std::string szRule = Trimmed(szLine);
    if (szRule.empty() || szRule[0] == '#') continue;
    if (!AddRuleLine(szRule, szError)) {
      szError = szPath + ":" + std::to_string(iLine) + ": " + szError;
      return false;
    }
  }
  return true;
}

// Shares ParseAction with the rule lines, so options take the same action names and argument
// shapes.
bool Scenario::AddAction(const std::string& szName, const std::vector<Word>& args, std::string& szError) {
  Rule rule;
  rule.actions.emplace_back();
  if (!ParseAction(szName, args, rule.actions.back(), szError)) return false;
  m_rules.push_back(rule);
  return true;
}

void Scenario::AddBuiltInTriggers() {
  std::string szError;
  for (const char* szRule : kBuiltInTriggers) AddRuleLine(szRule, szError);
}

// Compares as text, so exchange=01 never matches exchange 1; one equal value from the list is
// enough. Without a request only "exchange" can match.
bool Scenario::Matches(const Condition& condition, int iExchange, const DecodedRequest* pRequest) {
  std::optional<std::string> szActual;
  if (condition.szKey == "exchange")
    szActual = std::to_string(iExchange);
  else if (pRequest == nullptr)
    return false;
  else if (condition.szKey == "work")
    szActual = pRequest->szWorkType;
  else
    szActual = pRequest->Value(condition.szKey);
  // An absent field fails even a condition that lists an empty value.
  if (!szActual) return false;
  for (const std::string& szValue : condition.values)
    if (*szActual == szValue) return true;
  return false;
}

// Divides the actions between the two planners: PlanForEnquiry applies those named here,
// PlanForRequest the rest.
bool Scenario::IsEnquiryAction(const Action& action) {
  return action.kind == ActionKind::EnquiryNak || action.kind == ActionKind::EnquirySilence;
}

// Writes only the plan members its action concerns, so actions of different kinds add up while the
// last of several answers wins.
void Scenario::Apply(const Action& action, Plan& plan) {
  switch (action.kind) {
  case ActionKind::Code:
    // ParseAction accepts "code" only with exactly one word, so szText holds a value here.
    plan.overrides["Response Code"] = *action.szText;
    break;
  case ActionKind::Set:
    for (const Word& pair : action.pairs) plan.overrides[pair.szKey] = pair.szValue;
    break;
  case ActionKind::Respond:
    plan.answer = Answer::Response;
    break;
  case ActionKind::Ack:
    plan.answer = Answer::Ack;
    break;
  case ActionKind::Nak:
    plan.answer = Answer::Nak;
    break;
  case ActionKind::Eot:
    plan.answer = Answer::Eot;
    break;
  case ActionKind::Dle:
    plan.answer = Answer::Dle;
    // Clears the reason left by an earlier dle-message, so that a plain dle sends none.
    plan.szDleMessage.reset();
    break;
  case ActionKind::DleMessage:
    plan.answer = Answer::Dle;
    // Without its own text the action uses the value of the second response row of DleMessageWork,
    // so that layout must keep its message there.
    plan.szDleMessage = action.szText.value_or(DleMessageWork().response[1].szValue);
    break;
  case ActionKind::Silence:
    plan.answer = Answer::Silence;
    break;
  case ActionKind::BadLrc:
    plan.iBadLrc = action.iNumber;
    break;
  case ActionKind::Noise:
    plan.noise = action.bytes;
    break;
  case ActionKind::EtxInside:
    plan.bEtxInside = true;
    break;
  case ActionKind::Trickle:
    plan.iTrickleMs = action.iNumber;
    break;
  case ActionKind::HangUp:
    plan.iHangUpAfter = action.iNumber;
    break;
  case ActionKind::NoEot:
    plan.bNoEot = true;
    break;
  case ActionKind::Delay:
    plan.iDelayMs = action.iNumber;
    break;
  case ActionKind::EnquiryNak:
    plan.enquiry = EnquiryAnswer::Nak;
    break;
  case ActionKind::EnquirySilence:
    plan.enquiry = EnquiryAnswer::Silence;
    break;
  }
}

// Runs before a request is known, so a rule takes part only if all its conditions are on
// "exchange"; "amount=1004 : enq-nak" has no effect.
Plan Scenario::PlanForEnquiry(int iExchange) const {
  Plan plan;
  for (const Rule& rule : m_rules) {
    bool bMatch = true;
    for (const Condition& condition : rule.conditions)
      bMatch = bMatch && condition.szKey == "exchange" && Matches(condition, iExchange, nullptr);
    if (!bMatch) continue;
    for (const Action& action : rule.actions)
      if (IsEnquiryAction(action)) Apply(action, plan);
  }
  return plan;
}

// Every matching rule applies, not just the first. With the built-in triggers, amount 1004 sets
// Response Code to 8035 and Display; a later "* : code 0000" replaces the code and leaves Display
// as it was.
Plan Scenario::PlanForRequest(int iExchange, const DecodedRequest& request) const {
  Plan plan;
  for (const Rule& rule : m_rules) {
    bool bMatch = true;
    for (const Condition& condition : rule.conditions)
      bMatch = bMatch && Matches(condition, iExchange, &request);
    if (!bMatch) continue;
    for (const Action& action : rule.actions)
      if (!IsEnquiryAction(action)) Apply(action, plan);
  }
  return plan;
}

} // namespace catsim
