// The logger, the fatal stop for defects of the module itself, and the small
// helpers whose failures go to the log.
#pragma once

#include <cstdarg>
#include <string>

#include "platform/Compiler.h"

enum enumLogCategory {
  LOG_PR = 0,  // parameter reads and writes
  LOG_TR = 1,  // request and response frames
  LOG_SY = 2,  // system events
  LOG_DEB = 3, // debugging
  LOG_COM = 4, // raw serial bytes
  LOG_ERR = 5, // errors
};

// Suffix of every error line that names its place in the source.
#define ZEB_ERROR_LINE "%s\t\t\t[file:%s, func:%s, line:%d]"

int WriteLog(int iCategory, const char* szFormat, ...) ZEB_PRINTF(2, 3);
int WriteLogV(int iCategory, const char* szFormat, va_list args);

// Logs an error in the standard error line.
void WriteErrorLine(const char* szUnit, const char* szFunc, int iLine, const std::string& szMessage);

// Logs the text at the error category; when the log cannot be written
// either, writes it to the standard error stream, so that it is not lost.
void WriteErrorLogOrStderr(const std::string& szText);

// Copies of the parameters LogOption and LogPeriod; assigned by the
// parameter store whenever an instance is created.
void SetLogOptionText(const std::string& szOption);
void SetLogPeriodText(const std::string& szPeriod);
std::string GetLogOptionText();

// The day file the next line goes to.
std::string LogFolder();
std::string LogFilePath();

// Deletes day files older than the log period; scans at most once a day.
void LogPruning();

// The module folder is made by the first writer that needs it.
void EnsureModuleFolder();

// Texts from callers and stored values are taken up to their first zero
// byte, at most this many bytes.
inline constexpr int kMaxTextLength = 10000;

int STRLEN(int iMaxLength, const char* szText);
// Switches are on when their text is "true", compared without regard to case.
bool IsTrueText(const std::string& szText);
int MakeDirectory(const char* szPath);
void EndianCpy(int iLength, const void* pSource, int iMode, void* pDestination);

// printf into a std::string, cut at iMax bytes when iMax is positive.
std::string StringFormat(const char* szFormat, ...) ZEB_PRINTF(1, 2);
std::string StringFormatV(const char* szFormat, va_list args, int iMax = 0);

[[noreturn]] void PGM_KILL(const char* szUnit, const char* szFunc, int iLine, const char* szFormat, ...)
    ZEB_PRINTF(4, 5);
