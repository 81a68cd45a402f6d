// DataSet bodies; included by DataSet.h only. Inline so that the header needs
// no library.
#include <algorithm>

namespace ymr {

inline DataSet::DataSet(const DataSet& other) {
  entries.reserve(other.entries.size());
  for (const Entry& entry : other.entries)
    entries.emplace_back(entry.first, std::unique_ptr<detail::DataSetValue>(entry.second->clone()));
}

inline DataSet& DataSet::operator=(const DataSet& other) {
  if (this != &other) {
    DataSet copy(other); // a failing copy leaves this set as it was
    entries.swap(copy.entries);
  }
  return *this;
}

template <typename T>
void DataSet::set(const std::string& name, const T& value) {
  std::unique_ptr<detail::DataSetValue> holder(new detail::TypedDataSetValue<T>(value));
  for (Entry& entry : entries) {
    if (entry.first == name) {
      entry.second = std::move(holder);
      return;
    }
  }
  entries.emplace_back(name, std::move(holder));
}

template <typename T>
bool DataSet::get(const std::string& name, T& value) const {
  const detail::DataSetValue* holder = find(name);
  // type_info equality rather than dynamic_cast: it also holds when the value
  // was stored by another shared library that instantiated the same holder.
  if (holder == nullptr || holder->valueType() != typeid(T))
    return false;
  value = static_cast<const detail::TypedDataSetValue<T>*>(holder)->holder.value;
  return true;
}

inline void DataSet::remove(const std::string& name) {
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const Entry& entry) { return entry.first == name; });
  if (it != entries.end())
    entries.erase(it);
}

inline std::vector<std::string> DataSet::getKeys() const {
  std::vector<std::string> keys;
  keys.reserve(entries.size());
  for (const Entry& entry : entries)
    keys.push_back(entry.first);
  return keys;
}

inline const std::type_info* DataSet::typeOf(const std::string& name) const {
  const detail::DataSetValue* holder = find(name);
  return holder == nullptr ? nullptr : &holder->valueType();
}

inline const detail::DataSetValue* DataSet::find(const std::string& name) const {
  for (const Entry& entry : entries)
    if (entry.first == name)
      return entry.second.get();
  return nullptr;
}

} // namespace ymr
