// ModuleErrors: the failures of the module that Python sees as its own
// built-in exceptions.
#ifndef YELMORA_PYTHON_MODULEERRORS_H
#define YELMORA_PYTHON_MODULEERRORS_H

#include <stdexcept>

namespace ymr::python {

/// Input the module refuses: raised in Python as ValueError, as the readers'
/// InputError is.
class BadInput : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

/// A measure that is unknown, ambiguous, of another kind or lacking a
/// dependency: raised in Python as LookupError, listing what is available.
class MeasureNotFound : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

} // namespace ymr::python

#endif // YELMORA_PYTHON_MODULEERRORS_H
