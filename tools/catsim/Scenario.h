// What the simulator does in each exchange: rules of the form
// "SELECTOR : ACTION; ACTION ..." from built-in triggers, scenario files and
// command-line options, applied in that order to a plan per exchange.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Frame.h"
#include "Layouts.h"

namespace catsim {

enum class Answer { Default, Response, Ack, Nak, Eot, Dle, Silence };
enum class EnquiryAnswer { Ack, Nak, Silence };

struct Plan {
  EnquiryAnswer enquiry = EnquiryAnswer::Ack;
  Answer answer = Answer::Default;              // Default: a response, or EOT for works without one
  std::optional<std::string> szDleMessage;      // with Dle: the reason frame ("EE") follows
  int iBadLrc = 0;                              // sends of the response with a wrong LRC
  int iTrickleMs = 0;                           // pause between the bytes of a response
  int iDelayMs = 0;                             // before the first answer to the request
  Bytes noise;                                  // bytes sent before each response frame
  bool bEtxInside = false;                      // an ETX in the middle of the response text
  std::optional<int> iHangUpAfter;              // frame bytes sent before the line drops; -1 half
  bool bNoEot = false;                          // the module's ACK gets no EOT
  std::map<std::string, std::string> overrides; // response field values
};

// A word of a rule; "key=value" words keep both halves.
struct Word {
  std::string szKey;
  std::string szValue;
  bool bPair = false;
};

class Scenario {
public:
  enum class ActionKind : int; // what one action of a rule does
  bool AddRuleLine(const std::string& szLine, std::string& szError);
  // Rule lines of a file; "#" starts a comment line.
  bool LoadFile(const std::string& szPath, std::string& szError);
  // One action for every exchange (a command-line option).
  bool AddAction(const std::string& szName, const std::vector<Word>& args, std::string& szError);
  // The request values that always get the same answer (see README.md).
  void AddBuiltInTriggers();

  Plan PlanForEnquiry(int iExchange) const;
  Plan PlanForRequest(int iExchange, const DecodedRequest& request) const;

private:
  struct Condition {
    std::string szKey; // "exchange", "work" or a request field
    std::vector<std::string> values;
  };
  struct Action {
    ActionKind kind{};
    int iNumber = 0;
    std::optional<std::string> szText;
    std::vector<Word> pairs;
    Bytes bytes;
  };
  struct Rule {
    std::vector<Condition> conditions;
    std::vector<Action> actions;
  };

  static bool ParseAction(const std::string& szName, const std::vector<Word>& args, Action& action,
                          std::string& szError);
  static bool Matches(const Condition& condition, int iExchange, const DecodedRequest* pRequest);
  static bool IsEnquiryAction(const Action& action);
  static void Apply(const Action& action, Plan& plan);

  std::vector<Rule> m_rules;
};

} // namespace catsim
