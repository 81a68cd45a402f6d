// Type-erased value holders: DataMem and its typed form TypedValueContainer.
#ifndef YELMORA_DATASET_H
#define YELMORA_DATASET_H

namespace ymr {

/// Holder of one value of a type known only to its creator. Whoever receives a
/// holder by pointer owns it and deletes it through this base.
struct DataMem {
  DataMem() = default;
  DataMem(const DataMem&) = default;
  DataMem& operator=(const DataMem&) = default;
  virtual ~DataMem() = default;
};

/// A DataMem holding a copy of one TYPE value; the constructor without
/// arguments value-initialises it.
template <typename TYPE>
struct TypedValueContainer : public DataMem {
  TYPE value;
  TypedValueContainer() : value() {}
  explicit TypedValueContainer(const TYPE& val) : value(val) {}
  ~TypedValueContainer() override = default;
};

} // namespace ymr

#endif // YELMORA_DATASET_H
