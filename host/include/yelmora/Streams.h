// The framework's diagnostic streams. Internal faults are reported on error(),
// misuse that stops the process on warning(). Both write to the process's
// standard error until a caller redirects them.
#ifndef YELMORA_STREAMS_H
#define YELMORA_STREAMS_H

#include <iosfwd>

namespace ymr {

/// The stream for internal-fault reports.
std::ostream& error();
/// The stream for warnings.
std::ostream& warning();

/// Redirects error() to `out`, which must outlive its use; pass std::cerr to
/// restore the default.
void setErrorOutput(std::ostream& out);
/// Redirects warning() to `out`, which must outlive its use.
void setWarningOutput(std::ostream& out);

} // namespace ymr

#endif // YELMORA_STREAMS_H
