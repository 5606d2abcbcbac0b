// The Java shells: the same operations as the C entry points, with byte
// arrays converted to zero-terminated texts and back, guarded like them.
#include <jni.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "ZEB_Module.h"
#include "module/EntryGuard.h"
#include "module/ModuleCalls.h"
#include "support/SecureBuffer.h"
#include "support/Utility.h"

namespace {

// A Java byte array as a text: cut at its first zero byte; nothing for a
// null array. The copy is wiped when it goes.
std::optional<SecureBytes> TextFromArray(JNIEnv* env, jbyteArray array) {
  // A null array and an empty one stay apart: null becomes nullopt and later a null pointer, an
  // empty array becomes a one-byte buffer holding "".
  if (array == nullptr) return std::nullopt;
  const jsize n = env->GetArrayLength(array);
  jbyte* elements = env->GetByteArrayElements(array, nullptr);
  // The extra byte stays zero and ends the text: three Java bytes give a buffer of four. If the
  // elements cannot be had, nothing is copied and the text reads as empty.
  SecureBytes text(static_cast<std::size_t>(n) + 1, 0);
  if (elements != nullptr) {
    std::memcpy(text.data(), elements, static_cast<std::size_t>(n));
    // JNI_ABORT frees the elements without writing them back, since the array was only read.
    env->ReleaseByteArrayElements(array, elements, JNI_ABORT);
  }
  return text;
}

// The pointer leads into the optional's own buffer, so the optional must be a named local that
// outlives the call using it.
const char* TextPointer(const std::optional<SecureBytes>& text) {
  return text ? reinterpret_cast<const char*>(text->data()) : nullptr;
}

jbyteArray ArrayFromText(JNIEnv* env, const char* szText) {
  const jsize n = STRLEN(kMaxTextLength, szText);
  jbyteArray array = env->NewByteArray(n);
  // When NewByteArray returns null, a Java OutOfMemoryError is pending; the fill is skipped and
  // the null goes back to Java, where the error is raised.
  if (array != nullptr) env->SetByteArrayRegion(array, 0, n, reinterpret_cast<const jbyte*>(szText));
  return array;
}

// The value of an output fetched with a size query first; the failure code
// when either call fails.
int FetchOutput(int iProcID, const char* szKey, SecureBytes& value) {
  // A null buffer of size 0 asks for the length alone. A length of 5 leads to a buffer of 6 bytes,
  // and 6 is passed as its size to leave room for the zero byte.
  const int iSize = Run_OutputGet(iProcID, szKey, nullptr, 0);
  if (iSize < 0) return iSize;
  value.assign(static_cast<std::size_t>(iSize) + 1, 0);
  return Run_OutputGet(iProcID, szKey, reinterpret_cast<char*>(value.data()), iSize + 1);
}

// Java gets an array for a failure too, and only the "ErrorInfo: " prefix marks it: first the
// value is tried, then the instance's error text, then the bare result code.
jbyteArray OutputOrErrorInfo(JNIEnv* env, int iProcID, const char* szKey) {
  SecureBytes value;
  const int iResult = FetchOutput(iProcID, szKey, value);
  if (iResult == 0) return ArrayFromText(env, reinterpret_cast<const char*>(value.data()));

  SecureBytes error;
  if (FetchOutput(iProcID, "ErrorInfo", error) == 0) {
    std::string szText = "ErrorInfo: ";
    szText += reinterpret_cast<const char*>(error.data());
    jbyteArray array = ArrayFromText(env, szText.c_str());
    // Wiped only after the array has taken its copy, because std::string frees its memory without
    // clearing it.
    WipeString(szText);
    return array;
  }
  char szFallback[1024];
  // Prints the code of the first fetch, not that of the failed ErrorInfo fetch: -2008 gives
  // "ErrorInfo: -2008".
  std::snprintf(szFallback, sizeof szFallback, "%s: %d", "ErrorInfo", iResult);
  return ArrayFromText(env, szFallback);
}

// The guarded bodies of the Java shells, shared by both classes; szEntry
// names the exported function for the log.
jint Input(const char* szEntry, JNIEnv* env, jint iProcID, jbyteArray key, jbyteArray value) noexcept {
  // The outer guard is for the conversions, whose allocations can throw before ZEB_Input's own
  // guard is entered. The explicit jint sets the template's result type, as jint is not int on
  // every platform.
  return GuardedEntry(szEntry, jint{ZEB_ERR_GENERAL}, [&] {
    const auto szKey = TextFromArray(env, key);
    const auto szValue = TextFromArray(env, value);
    return ZEB_Input(iProcID, TextPointer(szKey), TextPointer(szValue));
  });
}

// null when the module failed internally.
jbyteArray Output(const char* szEntry, JNIEnv* env, jint iProcID, jbyteArray key) noexcept {
  // The typed null is needed: a bare nullptr would make the template's result type nullptr_t.
  return GuardedEntry(szEntry, jbyteArray{nullptr}, [&] {
    // Needed here because Run_OutputGet is called directly; Input and Execute reach this step
    // through the C entry points.
    PrepareModuleCall();
    const auto szKey = TextFromArray(env, key);
    return OutputOrErrorInfo(env, iProcID, TextPointer(szKey));
  });
}

jint Execute(const char* szEntry, JNIEnv* env, jint iProcID, jbyteArray work) noexcept {
  return GuardedEntry(szEntry, jint{ZEB_ERR_GENERAL}, [&] {
    const auto szWork = TextFromArray(env, work);
    // An exception inside the work is caught and logged under ZEB_Execute; szEntry appears only
    // for one raised while converting the text.
    return ZEB_Execute(iProcID, TextPointer(szWork));
  });
}

} // namespace

// ZEB_Creat, ZEB_Destroy, ZEB_Cancel and ZEB_Confirm are guarded C entry points; their
// shells add nothing that could fail.
extern "C" {

// JNI finds the function by its name, where _1 stands for an underscore: class
// ZEB_Module_RurezaruRiziMode without a package, method ZEB_Creat. Renaming either side breaks the
// link.
ZEB_EXPORT JNIEXPORT jint JNICALL Java_ZEB_1Module_1RurezaruRiziMode_ZEB_1Creat(JNIEnv*, jclass) {
  return ZEB_Creat();
}

ZEB_EXPORT JNIEXPORT jint JNICALL Java_ZEB_1Module_1RurezaruRiziMode_ZEB_1Destroy(JNIEnv*, jclass,
                                                                                  jint iProcID) {
  return ZEB_Destroy(iProcID);
}

ZEB_EXPORT JNIEXPORT jint JNICALL Java_ZEB_1Module_1RurezaruRiziMode_ZEB_1Input(JNIEnv* env, jclass,
                                                                                jint iProcID, jbyteArray key,
                                                                                jbyteArray value) {
  // __func__ has to be taken here, as inside the shared helper it would no longer give the
  // exported name.
  return Input(__func__, env, iProcID, key, value);
}

ZEB_EXPORT JNIEXPORT jbyteArray JNICALL Java_ZEB_1Module_1RurezaruRiziMode_ZEB_1Output(JNIEnv* env, jclass,
                                                                                       jint iProcID,
                                                                                       jbyteArray key) {
  return Output(__func__, env, iProcID, key);
}

ZEB_EXPORT JNIEXPORT jint JNICALL Java_ZEB_1Module_1RurezaruRiziMode_ZEB_1Execute(JNIEnv* env, jclass,
                                                                                  jint iProcID,
                                                                                  jbyteArray work) {
  return Execute(__func__, env, iProcID, work);
}

ZEB_EXPORT JNIEXPORT jint JNICALL Java_ZEB_1Module_1RurezaruRiziMode_ZEB_1Cancel(JNIEnv*, jclass,
                                                                                 jint iProcID) {
  return ZEB_Cancel(iProcID);
}

ZEB_EXPORT JNIEXPORT jint JNICALL Java_ZEB_1Module_1RurezaruRiziMode_ZEB_1Confirm(JNIEnv*, jclass,
                                                                                  jint iProcID) {
  return ZEB_Confirm(iProcID);
}

// The same operations for class ZEB_Module in package zeb. Both classes end in the same C calls,
// so a handle made through one is valid in the other.
ZEB_EXPORT JNIEXPORT jint JNICALL Java_zeb_ZEB_1Module_ZEB_1Creat(JNIEnv*, jclass) { return ZEB_Creat(); }

ZEB_EXPORT JNIEXPORT jint JNICALL Java_zeb_ZEB_1Module_ZEB_1Destroy(JNIEnv*, jclass, jint iProcID) {
  return ZEB_Destroy(iProcID);
}

ZEB_EXPORT JNIEXPORT jint JNICALL Java_zeb_ZEB_1Module_ZEB_1Input(JNIEnv* env, jclass, jint iProcID,
                                                                  jbyteArray key, jbyteArray value) {
  return Input(__func__, env, iProcID, key, value);
}

ZEB_EXPORT JNIEXPORT jbyteArray JNICALL Java_zeb_ZEB_1Module_ZEB_1Output(JNIEnv* env, jclass, jint iProcID,
                                                                         jbyteArray key) {
  return Output(__func__, env, iProcID, key);
}

ZEB_EXPORT JNIEXPORT jint JNICALL Java_zeb_ZEB_1Module_ZEB_1Execute(JNIEnv* env, jclass, jint iProcID,
                                                                    jbyteArray work) {
  return Execute(__func__, env, iProcID, work);
}

ZEB_EXPORT JNIEXPORT jint JNICALL Java_zeb_ZEB_1Module_ZEB_1Cancel(JNIEnv*, jclass, jint iProcID) {
  return ZEB_Cancel(iProcID);
}

ZEB_EXPORT JNIEXPORT jint JNICALL Java_zeb_ZEB_1Module_ZEB_1Confirm(JNIEnv*, jclass, jint iProcID) {
  return ZEB_Confirm(iProcID);
}

} // extern "C"
