// The JNI types and calling convention of Windows, read in place of the
// build machine's jni_md.h: jint is 32 bits, native methods are stdcall on
// x86, and the export table (not dllexport) names the entry points.
#ifndef _JAVASOFT_JNI_MD_H_
#define _JAVASOFT_JNI_MD_H_

#define JNIEXPORT
#define JNIIMPORT __declspec(dllimport)
#define JNICALL __stdcall

typedef long jint;
typedef long long jlong;
typedef signed char jbyte;

#endif
