// PluginRegistration: the macro that gives a plug-in class its factory and
// registers it when the library is loaded.
#ifndef YELMORA_PLUGINREGISTRATION_H
#define YELMORA_PLUGINREGISTRATION_H

#include <yelmora/FactoryInterface.h>
#include <yelmora/PluginLister.h>

/// YELMORA_PLUGIN(Class); declares `ClassFactory`, a FactoryInterface whose
/// createPluginObject(context) returns `new Class(context)`, and defines its
/// one instance `ClassFactoryInitializer`, exported with default visibility.
/// The instance's constructor registers the factory with the PluginLister
/// while the library is loaded, once per load; the registry never deletes it.
///
/// `Class` is an unqualified class name visible where the macro is written
/// (add `using ns::Class;` first for a class in a namespace), with a
/// constructor taking `const ymr::PluginContext*`. Write it once, at namespace
/// scope, in one source file of the library (not in a header: every source
/// including it would define another instance). The factory keeps the
/// framework's shape: one virtual operation and no fields.
#define YELMORA_PLUGIN(Class)                                                                      \
  class Class##Factory : public ::ymr::FactoryInterface {                                          \
  public:                                                                                          \
    Class##Factory() { ::ymr::PluginLister::registerPlugin(this); }                                \
    ::ymr::Plugin* createPluginObject(::ymr::PluginContext* context) override {                    \
      return new Class(context);                                                                   \
    }                                                                                              \
  };                                                                                               \
  __attribute__((visibility("default"))) Class##Factory Class##FactoryInitializer

#endif // YELMORA_PLUGINREGISTRATION_H
