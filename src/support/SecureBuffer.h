// Byte buffers for frames, inputs and outputs: their memory is overwritten
// with zeros before it goes back to the heap, also when a buffer grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

template <class T> struct ZeroingAllocator {
  using value_type = T;
  ZeroingAllocator() noexcept = default;
  template <class U> ZeroingAllocator(const ZeroingAllocator<U>&) noexcept {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) noexcept {
    volatile unsigned char* bytes = reinterpret_cast<volatile unsigned char*>(p);
    for (std::size_t i = 0; i < n * sizeof(T); ++i) bytes[i] = 0;
    ::operator delete(p);
  }
  template <class U> bool operator==(const ZeroingAllocator<U>&) const noexcept { return true; }
};

using SecureBytes = std::vector<std::uint8_t, ZeroingAllocator<std::uint8_t>>;

// Overwrites the bytes in place; the size stays.
inline void WipeBytes(void* p, std::size_t n) {
  volatile unsigned char* bytes = static_cast<volatile unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) bytes[i] = 0;
}

inline void WipeBytes(SecureBytes& bytes) { WipeBytes(bytes.data(), bytes.size()); }

inline void WipeString(std::string& text) { WipeBytes(text.data(), text.size()); }

// A text that may hold card data or key material: the buffer it holds when
// it goes is zeroed whole (the unused part and the in-place buffer of short
// texts included). It is a std::string everywhere else, so code that puts a
// new text in wipes the old one first (WipeString).
class SecureString : public std::string {
public:
  using std::string::string;
  using std::string::operator=;
  SecureString() = default;
  SecureString(std::string text) : std::string(std::move(text)) {}
  SecureString(const SecureString&) = default;
  SecureString(SecureString&&) = default;
  SecureString& operator=(const SecureString&) = default;
  SecureString& operator=(SecureString&&) = default;
  ~SecureString() {
    resize(capacity());
    WipeString(*this);
  }
};

inline SecureBytes ToSecureBytes(const void* p, std::size_t n) {
  const auto* b = static_cast<const std::uint8_t*>(p);
  return SecureBytes(b, b + n);
}

// Length of a stored value's content: up to its first zero byte, at most
// nLimit bytes.
inline std::size_t ContentLength(const SecureBytes& bytes, std::size_t nLimit) {
  const std::size_t nMax = bytes.size() < nLimit ? bytes.size() : nLimit;
  if (nMax == 0) return 0;
  const void* pZero = std::memchr(bytes.data(), 0, nMax);
  return pZero ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(pZero) - bytes.data()) : nMax;
}

// The text of a stored value: its bytes up to the first zero byte.
inline std::string TextOf(const SecureBytes& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), ContentLength(bytes, bytes.size()));
}
