// WithParameter: the parameter declarations a plug-in publishes, so that the
// framework can build a parameter set for it before creating it.
#ifndef YELMORA_WITHPARAMETER_H
#define YELMORA_WITHPARAMETER_H

#include <string>
#include <vector>

namespace ymr {

/// Whether the plug-in reads a parameter, writes it, or both.
enum ParameterDirection { IN_PARAM = 0, OUT_PARAM = 1, INOUT_PARAM = 2 };

/// One declared parameter: its name in the parameter set, the name of its value
/// type, a help text, the default value as text, and whether it must be given.
struct ParameterDescription {
  std::string name;
  std::string type;
  std::string help;
  std::string defaultValue;
  bool mandatory = false;
  ParameterDirection direction = IN_PARAM;
};

/// The parameters of one plug-in, in declaration order.
struct ParameterDescriptionList {
  std::vector<ParameterDescription> parameters;
};

/// Base of every plug-in: the declared parameters. A plug-in without parameters
/// leaves the list empty.
struct WithParameter {
  ParameterDescriptionList parameters;
};

} // namespace ymr

#endif // YELMORA_WITHPARAMETER_H
