// The one exception family of the program. Reading a missing object or an
// index out of range throws RuntimeError; the frame loop catches it and prints
// "FATAL ERROR: " with its text, and the loop goes on.
#pragma once

#include <stdexcept>
#include <string>

namespace zk {

class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(const std::string& what) : std::runtime_error(what) {}
};

// Raised when a binary or text reader runs past the end of its stream.
class StreamError : public RuntimeError {
public:
    StreamError() : RuntimeError("Error reading from stream") {}
};

[[noreturn]] inline void throw_index_error() {
    throw RuntimeError("Attempt to index array element beyond array length");
}
[[noreturn]] inline void throw_null_error() {
    throw RuntimeError("Attempt to access field or method of Null object");
}

}  // namespace zk
