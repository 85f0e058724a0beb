// Writers of the fixed texts and of the reasons on standard error. Standard output is
// flushed before a reason is written, so that both streams read in the order they happened.
#include "state/messages.h"

#include "state/shared_state.h"

#include <cstring>
#include <iostream>
#include <unistd.h>

static void say(const char* text) {
    std::cout << text << std::endl;
}

void say_usage() {
    say(message::usage);
}
void say_in_file_error() {
    say(message::in_file_error);
}
void say_verify_in_file_error() {
    say(message::verify_in_file_error);
}

void say_wrong_answer() {
    std::cerr << message::wrong_answer << std::endl;
    say(message::wrong_answer);
}

// Writes text in full on standard error, retrying short writes, without allocating.
static void write_error_text(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, text, left);
        if (written <= 0) return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

void say_interrupted() {
    write_error_text("sparsecol: ");
    write_error_text(message::interrupted);
    write_error_text("\n");
}

std::string beyond_stored_width(int64_t n) {
    return "vertex count " + std::to_string(n) + " is above " + std::to_string(most_stored_vertices) +
           ", the most sparsecol holds: vertices, colours and positions are stored as " +
           std::to_string(8 * sizeof(stored_t)) +
           "-bit integers, which must number the n+1 slots of every "
           "per-vertex table";
}

void explain(const std::string& what) {
    std::cout.flush();
    std::cerr << "sparsecol: " << what << std::endl;
}

void explain(const std::string& file, const std::string& what) {
    explain(file.empty() ? what : file + ": " + what);
}

void explain(const std::string& file, uint64_t line, const std::string& what) {
    if (line == 0)
        explain(file, what);
    else
        explain(file + ":" + std::to_string(line) + ": " + what);
}
