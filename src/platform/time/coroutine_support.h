#pragma once
/// @file
/// The standard coroutine types under their std names, also with a standard library that still
/// ships them only as <experimental/coroutine> (the web build's).

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::noop_coroutine;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace std
#endif
