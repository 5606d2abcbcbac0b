// What a result code of the module means, and the exit status it gives.
#pragma once

#include <string>

constexpr int kExitUsage = 2;         // the command line is wrong
constexpr int kExitInterrupted = 130; // a second Ctrl-C, or one outside a running work
// Ended by a request to stop (128 + the signal), after cancelling the work.
constexpr int kExitHangUp = 129, kExitTerminated = 143;

std::string ResultMeaning(int iResult);
int ExitStatusOf(int iResult);
// Every exit status with its meaning, one line each, for the help.
std::string ExitStatusHelp();
