// Type-erased value holders (DataMem and its typed form TypedValueContainer)
// and DataSet, the set of named typed values handed to algorithms as their
// parameters.
#ifndef YELMORA_DATASET_H
#define YELMORA_DATASET_H

#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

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

namespace detail {

/// A DataMem that can copy itself and tell its value type; what DataSet
/// stores. As a user of DataSet you do not deal with it directly.
struct DataSetValue : public DataMem {
  virtual DataSetValue* clone() const = 0;
  virtual const std::type_info& valueType() const = 0;
};

template <typename TYPE>
struct TypedDataSetValue : public DataSetValue {
  TypedValueContainer<TYPE> holder;
  explicit TypedDataSetValue(const TYPE& value) : holder(value) {}
  DataSetValue* clone() const override { return new TypedDataSetValue(holder.value); }
  const std::type_info& valueType() const override { return typeid(TYPE); }
};

} // namespace detail

/// A set of named values of any copyable types, each name at most once, kept
/// in the order the names were first set.
///
/// Copying a DataSet copies every value (a stored pointer is copied as a
/// pointer: what it points to is neither owned nor copied). get() answers
/// true only when the name holds a value of exactly the type asked for: a
/// `DoubleProperty*` stored under a name is not found as a
/// `PropertyInterface*`. Cost: linear in the number of names, which is small
/// (an algorithm's parameters).
class DataSet {
public:
  DataSet() = default;
  DataSet(const DataSet& other);
  DataSet& operator=(const DataSet& other);
  DataSet(DataSet&&) noexcept = default;
  DataSet& operator=(DataSet&&) noexcept = default;
  ~DataSet() = default;

  /// Stores a copy of `value` under `name`, replacing any value (of any type)
  /// the name held; a replaced name keeps its place in the order.
  template <typename T>
  void set(const std::string& name, const T& value);
  /// Copies the value under `name` into `value` and answers true when it is
  /// there with type T exactly; otherwise answers false and leaves `value`.
  template <typename T>
  bool get(const std::string& name, T& value) const;
  /// Whether `name` holds a value, of any type.
  bool exists(const std::string& name) const { return find(name) != nullptr; }
  /// Removes the value under `name`; nothing when there is none.
  void remove(const std::string& name);
  /// The names, in the order they were first set.
  std::vector<std::string> getKeys() const;
  /// The type of the value under `name`, or null when there is none.
  const std::type_info* typeOf(const std::string& name) const;
  std::size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }

private:
  using Entry = std::pair<std::string, std::unique_ptr<detail::DataSetValue>>;
  const detail::DataSetValue* find(const std::string& name) const;

  std::vector<Entry> entries;
};

} // namespace ymr

#include <yelmora/cxx/DataSet.cxx>

#endif // YELMORA_DATASET_H
