// Includes the framework headers from the installed package and uses a few of
// them, so that a header or library missing from the install fails to build.
#include <yelmora/DataSet.h>
#include <yelmora/Iterator.h>
#include <yelmora/StableIterator.h>
#include <yelmora/StoredType.h>
#include <yelmora/Streams.h>

#include <iostream>

int main() {
  ymr::TypedValueContainer<double> holder(2.5);
  ymr::error() << "";
  std::cout << "consumer: installed package works (" << holder.value << ")\n";
  return 0;
}
