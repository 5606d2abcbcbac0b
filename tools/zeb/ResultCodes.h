// What a result code of the module means, and the exit status it gives.
#pragma once

#include <string>

std::string ResultMeaning(int iResult);
int ExitStatusOf(int iResult);
