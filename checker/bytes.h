// The checker's scans of many bytes at once: runs of ASCII characters, bytes
// that may be control codes, wide runs of blanks.
#pragma once

#include <cstddef>

namespace kc {

// Each scan has a portable path and, on x86-64, one that takes 16 bytes at
// a time; both give the same results (checker/tests/bytes_test.cpp).

// How many of the n bytes at p, from the first, are ASCII characters of a
// line: neither zero nor a line feed nor above 127.
int ascii_stretch(const unsigned char* p, int n);
int ascii_stretch_portable(const unsigned char* p, int n);

// What the n bytes at p hold, as bits: HOLDS_CODE for a byte below 32 that
// is no line feed (among them every control code), HOLDS_MARK for a or b.
constexpr unsigned HOLDS_CODE = 1, HOLDS_MARK = 2;
unsigned holds(const char* p, size_t n, char a, char b);
unsigned holds_portable(const char* p, size_t n, char a, char b);

// Whether the n bytes at p hold more than longest spaces in a row (from
// 16 on, the portable path takes them).
bool holds_blank_run(const char* p, size_t n, int longest);
bool holds_blank_run_portable(const char* p, size_t n, int longest);

}   // namespace kc
