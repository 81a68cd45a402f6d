// PluginSDK: the one header a measure plug-in includes.
//
// It brings the framework release macros (YELMORA_VERSION and its parts), the
// measure base class with its result property, the graph, the progress
// reporter, the parameter set, the plug-in registry and the registration
// macro YELMORA_PLUGIN. The document writing-a-plugin.md, installed under
// share/doc/yelmora/, walks through a complete plug-in.
#ifndef YELMORA_PLUGINSDK_H
#define YELMORA_PLUGINSDK_H

#include <yelmora/AlgorithmContext.h>
#include <yelmora/DataSet.h>
#include <yelmora/DoubleAlgorithm.h>
#include <yelmora/DoubleProperty.h>
#include <yelmora/FactoryInterface.h>
#include <yelmora/Graph.h>
#include <yelmora/GraphElements.h>
#include <yelmora/Plugin.h>
#include <yelmora/PluginContext.h>
#include <yelmora/PluginLister.h>
#include <yelmora/PluginProgress.h>
#include <yelmora/PluginRegistration.h>
#include <yelmora/Version.h>

#endif // YELMORA_PLUGINSDK_H
