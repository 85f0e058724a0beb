// The solver's fixed texts, each written by one function, and the one-line reasons that
// accompany a failure on standard error ("sparsecol: <file>:<line>: <what is wrong>").
#pragma once

#include <cstdint>
#include <string>

namespace message {
inline constexpr const char* usage = "usage: ";
inline constexpr const char* in_file_error = "in_file error";
inline constexpr const char* verify_in_file_error = "verify: in_file error";
inline constexpr const char* wrong_answer = "wrong answer";
inline constexpr const char* optimal = "optimal solution found";
inline constexpr const char* interrupted = "interrupted before the search had a colouring: no report";
} // namespace message

// Writes "usage: " on standard output.
void say_usage();
// Writes "in_file error" on standard output.
void say_in_file_error();
// Writes "verify: in_file error" on standard output.
void say_verify_in_file_error();
// Writes "wrong answer" on standard error, then on standard output.
void say_wrong_answer();

// Writes the reason of an end by a signal before the search had a colouring on standard error,
// with write(2) alone: safe in a signal handler.
void say_interrupted();

// The reason for refusing a vertex count n above most_stored_vertices, the largest that the
// stored width holds.
std::string beyond_stored_width(int64_t n);

// One reason line on standard error; a line of 0 names no line, an empty file name no file.
void explain(const std::string& what);
void explain(const std::string& file, const std::string& what);
void explain(const std::string& file, uint64_t line, const std::string& what);
