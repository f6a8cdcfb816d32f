// What can go wrong with one of the two files, carried as a value.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace dumpdiff {

enum class FaultKind {
  missing,         // no such file
  directory,       // a directory where a file is wanted
  permission,      // not allowed to read it
  open_failed,     // any other reason it cannot be opened (detail says why)
  read_error,      // a read failed (detail says why)
  changed_length,  // shorter or longer than it was when the comparison began
  not_positional,  // cannot be read at any offset (detail says what it is)
};

struct Fault {
  FaultKind kind;
  std::string name;    // the file's name as given on the command line
  std::string detail;  // the system's own words, where it has any
};

// The message line of a fault, without the program's name: "NAME: reason".
std::string DescribeFault(const Fault& fault);

// A value or the fault that stopped it.
template <typename T>
class Outcome {
 public:
  Outcome(T value) : state_(std::move(value)) {}
  Outcome(Fault fault) : state_(std::move(fault)) {}
  bool ok() const { return state_.index() == 0; }
  T& value() { return std::get<0>(state_); }
  const T& value() const { return std::get<0>(state_); }
  const Fault& fault() const { return std::get<1>(state_); }

 private:
  std::variant<T, Fault> state_;
};

}  // namespace dumpdiff
